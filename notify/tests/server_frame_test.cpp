/*
 * Tests the server frame that hosts Msgrelay's MsgBoxer class: registering and unregistering its
 * registry entries, ending by itself when idle, and carrying a notice from Noticeshow's client
 * call to a message box. Each test runs under a scoped state root and with a recording message-box
 * provider installed by the fixture, which removes it again when the test ends. Tests that need a
 * live server run the frame on a second thread through serve, which returns only once the frame
 * has reached its work callback. The FrameSettings passed to each frame decide how soon it ends
 * once no client is left.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "notify/msgrelay/msgboxer.h"
#include "notify/msgrelay/msgrelay_program.h"
#include "notify/noticeshow/notice_task.h"
#include "notify/noticeshow/noticeshow_program.h"
#include "platform/com/local_server.h"
#include "platform/com/stream_endpoint.h"
#include "platform/com/wire_frame.h"
#include "platform/msgbox/msgbox.h"
#include "platform/registry/registry.h"
#include "program_frame/server_frame.h"
#include "testing/state_root.h"

namespace program_frame {
namespace {

using namespace std::chrono_literals;
namespace com = platform::com;
namespace registry = platform::registry;

// Reads the string value `name` ("" for the default value) under HKEY_CLASSES_ROOT\key_path; a
// missing key or value gives nothing, so it compares unequal to any expected text.
std::optional<std::string> text_at(const std::string& key_path, const std::string& name) {
  registry::RegKey key;
  if (registry::open_key(registry::RootKey::ClassesRoot, key_path, registry::Access::Read, key) != registry::Status::Ok)
    return std::nullopt;
  std::string text;
  if (key.get_string(name, text) != registry::Status::Ok) return std::nullopt;
  return text;
}

// True only when the key can be opened for reading; used to check that unregistering removed a
// tree.
bool key_exists(const std::string& key_path) {
  registry::RegKey key;
  return registry::open_key(registry::RootKey::ClassesRoot, key_path, registry::Access::Read, key) ==
         registry::Status::Ok;
}

class ServerFrameTest : public ::testing::Test {
 protected:
  // Boxes shown by the server or by a failing client land in boxes_; the destructor puts nullptr
  // back so no later test sees this fixture's provider.
  ServerFrameTest() { platform::msgbox::set_provider(boxes_); }
  ~ServerFrameTest() override { platform::msgbox::set_provider(nullptr); }

  platform::testing::ScopedStateRoot root_{"notify-frame"};
  std::shared_ptr<platform::msgbox::RecordingProvider> boxes_ = std::make_shared<platform::msgbox::RecordingProvider>();
  // Runs Msgrelay's work on a thread of its own; returns once it serves.
  static std::thread serve(ServerFrame& frame) {
    // The callback fulfils this promise only after frame.run has reached it, so once the future is
    // ready a client's call finds the class published.
    std::promise<void> serving;
    auto started = serving.get_future();
    // frame is captured by reference: the caller must keep it alive until the returned thread is
    // joined.
    std::thread server([&frame, serving = std::move(serving)]() mutable {
      frame.run([&](ServerFrame& f) {
        serving.set_value();
        // The thread ends when the message loop returns, that is when the frame stops on its own;
        // callers join it to wait for that.
        return f.run_message_loop();
      });
    });
    started.wait();
    return server;
  }

  // Quick to end, so the tests need not wait the real five seconds.
  FrameSettings quick_{50, 0ms};
};

// Registers Msgrelay and Noticeshow into the same state root, checks every expected value, then
// unregisters only Msgrelay to show that its trees go while the shared AppID key and Noticeshow's
// entries remain.
TEST_F(ServerFrameTest, RegisteringMsgrelayWritesItsClassAppIdAndTypeLibrary) {
  ServerFrame frame(msgrelay::kProgram, {msgrelay::msgboxer_class()});
  ASSERT_EQ(frame.register_server("/opt/pellanor/msgrelay"), com::S_OK);
  ServerFrame launcher(noticeshow::kProgram, {});
  ASSERT_EQ(launcher.register_server("/opt/pellanor/noticeshow"), com::S_OK);

  const std::string clsid = "{FF8FA34D-A478-11D2-B418-00A0C9E3CFC3}";
  const std::string app = "{FF8FA341-A478-11D2-B418-00A0C9E3CFC3}";
  struct Expected {
    std::string key, name, text;
  };
  // Each row is a key path, a value name ("" for the default value) and the expected text,
  // covering the AppID, class and type-library keys.
  const Expected table[] = {
      {"AppID\\" + app, "", "Msgrelay"},
      {"AppID\\Msgrelay.EXE", "AppID", app},
      {"CLSID\\" + clsid, "", "MsgBoxer Class"},
      {"CLSID\\" + clsid, "AppID", app},
      {"CLSID\\" + clsid + "\\ProgID", "", "Msgrelay.MsgBoxer.1"},
      {"CLSID\\" + clsid + "\\VersionIndependentProgID", "", "Msgrelay.MsgBoxer"},
      {"CLSID\\" + clsid + "\\LocalServer32", "", "/opt/pellanor/msgrelay"},
      {"Msgrelay.MsgBoxer.1", "", "MsgBoxer Class"},
      {"Msgrelay.MsgBoxer.1\\CLSID", "", clsid},
      {"Msgrelay.MsgBoxer", "", "MsgBoxer Class"},
      {"Msgrelay.MsgBoxer\\CLSID", "", clsid},
      {"TypeLib\\{FF8FA340-A478-11D2-B418-00A0C9E3CFC3}\\1.0", "", "Msgrelay 1.0 Type Library"},
      {"TypeLib\\{FF8FA340-A478-11D2-B418-00A0C9E3CFC3}\\1.0\\0\\win32", "", "/opt/pellanor/msgrelay"},
      {"Interface\\{FF8FA34C-A478-11D2-B418-00A0C9E3CFC3}", "", "IMsgBoxer"},
      {"Interface\\{FF8FA34C-A478-11D2-B418-00A0C9E3CFC3}\\TypeLib", "", "{FF8FA340-A478-11D2-B418-00A0C9E3CFC3}"},
      {"AppID\\{1CCC8DA6-A4B1-11D2-B418-00A0C9E3CFC3}", "", "Noticeshow"},
      {"AppID\\Noticeshow.EXE", "AppID", "{1CCC8DA6-A4B1-11D2-B418-00A0C9E3CFC3}"},
      {"TypeLib\\{1CCC8DA5-A4B1-11D2-B418-00A0C9E3CFC3}\\1.0", "", "Noticeshow 1.0 Type Library"},
  };
  // The streamed key and name identify which row failed.
  for (const Expected& row : table) EXPECT_EQ(text_at(row.key, row.name), row.text) << row.key << " " << row.name;

  // Only frame is unregistered; launcher's entries must survive it.
  ASSERT_EQ(frame.unregister_server(), com::S_OK);
  for (const std::string& gone : std::vector<std::string>{
           "CLSID\\" + clsid, "Msgrelay.MsgBoxer", "Msgrelay.MsgBoxer.1", "AppID\\" + app, "AppID\\Msgrelay.EXE",
           "TypeLib\\{FF8FA340-A478-11D2-B418-00A0C9E3CFC3}", "Interface\\{FF8FA34C-A478-11D2-B418-00A0C9E3CFC3}"})
    EXPECT_FALSE(key_exists(gone)) << gone;
  // The shared key stays, and with it the other program's entries.
  EXPECT_TRUE(key_exists("AppID"));
  EXPECT_EQ(text_at("AppID\\Noticeshow.EXE", "AppID"), "{1CCC8DA6-A4B1-11D2-B418-00A0C9E3CFC3}");
}

// No client ever connects, so with the quick settings the frame must leave its loop on its own;
// the ten-second bound turns a hang into a failure.
TEST_F(ServerFrameTest, AServerThatNoClientUsedEndsByItself) {
  ServerFrame frame(msgrelay::kProgram, {msgrelay::msgboxer_class()}, quick_);
  auto done =
      std::async(std::launch::async, [&] { return frame.run([](ServerFrame& f) { return f.run_message_loop(); }); });
  ASSERT_EQ(done.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(done.get(), 0);
}

// A full round trip: the client's call reaches the served object, which records exactly one box
// carrying the sent text.
TEST_F(ServerFrameTest, TheTextReachesTheBox) {
  // Long enough for the client to come; the server ends that long after it went.
  ServerFrame frame(msgrelay::kProgram, {msgrelay::msgboxer_class()}, FrameSettings{2000, 0ms});
  std::thread server = serve(frame);
  EXPECT_EQ(noticeshow::show_notice("Printer busy or destination failure detected"), com::S_OK);
  // join returns only once the server has ended by itself after the client left, so the recorded
  // boxes are complete when read.
  server.join();
  EXPECT_EQ(
      boxes_->boxes(),
      (std::vector<platform::msgbox::Box>{{"Pellanor Notification", "Printer busy or destination failure detected"}}));
}

// Shows boxes through the recording sink, but holds the first one open until told.
class HeldFirstBox final : public platform::msgbox::Provider {
 public:
  // Records the text and wakes waiters before blocking, so wait_for_first can return while the
  // first call is still inside show; later calls are not held.
  platform::msgbox::Answer show(const platform::msgbox::Box& box) override {
    std::unique_lock lock(mutex_);
    shown_.push_back(box.text);
    changed_.notify_all();
    // The predicate is checked under the lock, so a release that comes before this wait is not
    // lost.
    if (shown_.size() == 1) changed_.wait(lock, [this] { return released_; });
    return platform::msgbox::Answer::Ok;
  }
  // Blocks until at least one box has been shown.
  void wait_for_first() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !shown_.empty(); });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  // Returns a copy taken under the lock, since show may still be running on the server thread.
  std::vector<std::string> shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> shown_;
  // Set once by release and never cleared, so only the first box is ever held.
  bool released_ = false;
};

// A second text that comes while the first box is open is shown after it, not lost.
TEST_F(ServerFrameTest, ASecondTextWaitsForTheOpenBox) {
  // Replaces the fixture's recording provider; the fixture destructor still resets the provider to
  // nullptr.
  auto held = std::make_shared<HeldFirstBox>();
  platform::msgbox::set_provider(held);
  ServerFrame frame(msgrelay::kProgram, {msgrelay::msgboxer_class()}, FrameSettings{2000, 0ms});
  std::thread server = serve(frame);
  auto first = std::async(std::launch::async, [] { return noticeshow::show_notice("first"); });
  // Makes sure "first" is being shown before "second" is sent, so their order is fixed.
  held->wait_for_first();
  auto second = std::async(std::launch::async, [] { return noticeshow::show_notice("second"); });
  // However long the user takes (longer than any greeting time-out would allow), it waits.
  EXPECT_EQ(second.wait_for(6s), std::future_status::timeout);
  // Unblocks the first box; only then can the second be shown and both calls finish.
  held->release();
  EXPECT_EQ(first.get(), com::S_OK);
  EXPECT_EQ(second.get(), com::S_OK);
  server.join();
  // The second text came after the first and was not lost.
  EXPECT_EQ(held->shown(), (std::vector<std::string>{"first", "second"}));
}

// Nothing is registered in this state root, so creating the class fails and a box with an empty
// title names the class and the text for REGDB_E_CLASSNOTREG.
TEST_F(ServerFrameTest, AMissingServerGivesTheCreationBox) {
  EXPECT_EQ(noticeshow::show_notice("lost?"), com::REGDB_E_CLASSNOTREG);
  EXPECT_EQ(
      boxes_->boxes(),
      (std::vector<platform::msgbox::Box>{{"", "Unable to Create MsgBoxer CoClass: The class is not registered."}}));
}

// A client that connects after the work ended but before the classes are withdrawn is taken
// in and served to the end; the program ends after it.
TEST_F(ServerFrameTest, AClientAtTheShutdownEdgeIsServed) {
  // The work callback connects to the class's endpoint and hands the connection to a thread before
  // returning, so the frame's work ends with a client that nobody has taken in yet.
  ServerFrame frame(msgrelay::kProgram, {msgrelay::msgboxer_class()}, quick_);
  std::promise<com::Reply> answer;
  std::thread client;
  // The callback never runs the message loop; returning 0 ends the work at once.
  int exit_code = frame.run([&](ServerFrame&) {
    std::error_code ec;
    auto folder = platform::ipc::RuntimeFolder::open(::geteuid(), false, ec);
    // The endpoint name is derived from the class id, the same one the frame publishes.
    auto fd = com::connect_stream(*folder, com::class_endpoint_name(msgrelay::msgboxer_clsid()), ec);
    EXPECT_TRUE(fd) << ec.message();
    // The work ends now, with the client waiting: nobody has taken it in yet.
    client = std::thread([&answer, fd = std::move(fd)] {
      (void)com::write_all(fd.get(), com::encode(com::Call{msgrelay::kMessageBoxDispId, {"at the edge"}}));
      // Appends raw bytes as they arrive and takes out each whole frame; reading stops after two
      // replies or when read_some reports a failure or the 5000 ms time-out.
      com::FrameReader reader;
      std::vector<com::Reply> replies;
      while (replies.size() < 2) {
        char buffer[256];
        std::size_t got = 0;
        if (com::read_some(fd.get(), buffer, got, 5000ms)) break;
        reader.append(std::string_view(buffer, got));
        while (auto body = reader.next()) replies.push_back(*com::decode_reply(*body));
      }
      // Only the second reply is taken as the call's answer; fewer than two replies count as
      // RPC_E_DISCONNECTED.
      answer.set_value(replies.size() == 2 ? replies[1] : com::Reply{com::RPC_E_DISCONNECTED, {}});
    });
    return 0;
  });
  // By now run has returned; joining waits for the client thread to hand over its answer.
  client.join();
  EXPECT_EQ(exit_code, 0);
  EXPECT_EQ(answer.get_future().get().hr, com::S_OK);
  EXPECT_EQ(boxes_->boxes(), (std::vector<platform::msgbox::Box>{{"Pellanor Notification", "at the edge"}}));
}

}  // namespace
}  // namespace program_frame
