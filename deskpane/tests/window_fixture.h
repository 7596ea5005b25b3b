#pragma once
// The status window's tests: the library on a private state root (LibraryTest), the program's
// message queue, boxes recorded instead of shown, and the cache and the window a test opens.

#include <memory>

#include "deskpane/cache/object_manager.h"
#include "deskpane/instance/message_pump.h"
#include "deskpane/status_window/status_window.h"
#include "deskpane/tests/library_fixture.h"
#include "platform/msgbox/msgbox.h"

namespace deskpane::testing {

class WindowTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    boxes_ = std::make_shared<platform::msgbox::RecordingProvider>();
    platform::msgbox::set_provider(boxes_);
    std::error_code ec;
    pump_ = MessagePump::create(ec);
    ASSERT_TRUE(pump_) << ec.message();
  }

  void TearDown() override {
    window_.reset();
    cache_.reset();
    pump_.reset();
    platform::msgbox::set_provider(nullptr);
    LibraryTest::TearDown();
  }

  // Made on a fresh cache, not shown yet.
  TfrmQSAStatus& make_window(std::vector<std::string> arguments = {}, StatusWindowDialogs dialogs = {}) {
    window_.reset();
    cache_ = std::make_unique<TcvnObjectMgr>();
    window_ = std::make_unique<TfrmQSAStatus>(*cache_, *pump_, arguments, std::move(dialogs));
    return *window_;
  }

  std::shared_ptr<platform::msgbox::RecordingProvider> boxes_;
  std::unique_ptr<MessagePump> pump_;
  std::unique_ptr<TcvnObjectMgr> cache_;
  std::unique_ptr<TfrmQSAStatus> window_;
};

}  // namespace deskpane::testing
