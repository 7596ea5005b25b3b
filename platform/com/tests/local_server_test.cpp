#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

#include "platform/com/class_registration.h"
#include "platform/com/local_server.h"
#include "platform/com/remote_object.h"
#include "platform/com/stream_endpoint.h"
#include "platform/com/wire_frame.h"
#include "platform/eventloop/local_message_queue.h"
#include "platform/identity/credentials.h"
#include "platform/identity/run_as.h"
#include "platform/ipc/message.h"
#include "platform/ipc/runtime_location.h"
#include "testing/state_root.h"

namespace platform::com {
namespace {

using namespace std::chrono_literals;

const Guid kEcho = *Guid::parse("{0E0E0E0E-1111-2222-3333-444444444444}");

// Method 1 answers its arguments; method 2 fails.
class EchoObject final : public Dispatch {
 public:
  HRESULT invoke(std::uint32_t dispid, const std::vector<std::string>& args,
                 std::vector<std::string>& results) override {
    if (dispid == 2) return E_FAIL;
    if (dispid != 1) return DISP_E_MEMBERNOTFOUND;
    results = args;
    return S_OK;
  }
};

// A server thread with its own loop. hold() keeps that thread inside a task, between two
// messages of the loop, while the loop takes in nobody; after release() it runs the task given.
class ServerThread {
 public:
  explicit ServerThread(const Guid& clsid) {
    std::promise<HRESULT> published;
    thread_ = std::thread([&] {
      std::error_code ec;
      queue_ = eventloop::LocalMessageQueue::create(ec);
      loop_ = eventloop::EventLoop::create(ec);
      (void)loop_->set_message_source(queue_.get());
      loop_->set_message_handler([this](const ipc::Message&) { run_task(); });
      server_.emplace(*loop_, locks_);
      published.set_value(server_->publish(clsid, [] { return std::make_unique<EchoObject>(); }));
      loop_->run();
      server_.reset();
    });
    publish_result_ = published.get_future().get();
  }
  ~ServerThread() {
    queue_->post(ipc::WM_QUIT);
    thread_.join();
  }

  HRESULT publish_result() const { return publish_result_; }
  std::int32_t count() const { return locks_.count(); }
  LocalServer& server() { return *server_; }

  // Holds the server thread inside a task until release() has been called.
  void hold(std::function<void()> after_release) {
    std::lock_guard guard(mutex_);
    task_ = std::move(after_release);
    held_ = true;
    queue_->post(ipc::WM_USER);
  }
  void release() {
    {
      std::lock_guard guard(mutex_);
      held_ = false;
    }
    changed_.notify_all();
  }

 private:
  void run_task() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !held_; });
    if (task_) std::exchange(task_, nullptr)();
  }

  ServerLocks locks_;
  std::unique_ptr<eventloop::LocalMessageQueue> queue_;
  std::unique_ptr<eventloop::EventLoop> loop_;
  std::optional<LocalServer> server_;
  HRESULT publish_result_ = E_FAIL;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  std::function<void()> task_;
  std::thread thread_;
};

template <typename Condition>
bool eventually(Condition condition) {
  for (auto give_up = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < give_up;) {
    if (condition()) return true;
    std::this_thread::sleep_for(5ms);
  }
  return condition();
}

class LocalServerTest : public ::testing::Test {
 protected:
  testing::ScopedStateRoot root_{"com-server"};
};

TEST_F(LocalServerTest, EachClientHoldsAnObjectOfItsOwnUntilItLetsGo) {
  ServerThread server(kEcho);
  ASSERT_EQ(server.publish_result(), S_OK);
  HRESULT hr = E_FAIL;
  auto first = RemoteObject::connect(kEcho, hr);
  ASSERT_TRUE(first) << hex(hr);
  auto second = RemoteObject::connect(kEcho, hr);
  ASSERT_TRUE(second) << hex(hr);
  EXPECT_TRUE(eventually([&] { return server.count() == 2; }));

  std::vector<std::string> results;
  EXPECT_EQ(first->invoke(1, {"a", "b"}, &results), S_OK);
  EXPECT_EQ(results, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(first->invoke(2, {}), E_FAIL);
  EXPECT_EQ(second->invoke(9, {}), DISP_E_MEMBERNOTFOUND);

  first.reset();
  EXPECT_TRUE(eventually([&] { return server.count() == 1; }));
  second.reset();
  EXPECT_TRUE(eventually([&] { return server.count() == 0; }));
}

TEST_F(LocalServerTest, OnlyOneServerPublishesAClassAndAStaleNameIsReplaced) {
  std::error_code ec;
  auto folder = ipc::RuntimeFolder::open(::geteuid(), true, ec);
  ASSERT_TRUE(folder) << ec.message();
  {
    // The file of a server that died without cleaning up.
    auto stale = listen_stream(*folder, class_endpoint_name(kEcho), ec);
    ASSERT_TRUE(stale) << ec.message();
  }
  ServerThread first(kEcho);
  EXPECT_EQ(first.publish_result(), S_OK);
  ServerThread second(kEcho);
  EXPECT_EQ(second.publish_result(), hresult_from_error(std::make_error_code(std::errc::address_in_use)));
  HRESULT hr = E_FAIL;
  EXPECT_TRUE(RemoteObject::connect(kEcho, hr)) << hex(hr);
}

TEST_F(LocalServerTest, ACallOnAServerThatWentAwayFails) {
  HRESULT hr = E_FAIL;
  std::optional<RemoteObject> object;
  {
    ServerThread server(kEcho);
    object = RemoteObject::connect(kEcho, hr);
    ASSERT_TRUE(object) << hex(hr);
  }
  EXPECT_EQ(object->invoke(1, {"x"}), RPC_E_DISCONNECTED);
  EXPECT_FALSE(RemoteObject::connect(kEcho, hr));
  EXPECT_EQ(hr, RPC_E_DISCONNECTED);
}

TEST_F(LocalServerTest, ActivationFailures) {
  HRESULT hr = S_OK;
  EXPECT_FALSE(RemoteObject::create(kEcho, hr));
  EXPECT_EQ(hr, REGDB_E_CLASSNOTREG);

  // A registered program that ends without publishing, and one that does not exist: both are
  // given up at once (with this deadline, waiting for it would outlast the test's time).
  ActivationOptions patient;
  patient.start_deadline = std::chrono::hours(1);
  for (const char* program : {"/bin/true", "/nonexistent/server"}) {
    ASSERT_EQ(register_class({kEcho, "Echo", "Echo.1", "Echo", kEcho, program}), S_OK);
    EXPECT_FALSE(RemoteObject::create(kEcho, hr, patient));
    EXPECT_EQ(hr, CO_E_SERVER_EXEC_FAILURE) << program;
  }
}

// A client whose connect went through just before the server stopped listening is taken in
// and served; one that comes afterwards is refused.
TEST_F(LocalServerTest, WithdrawingServesClientsThatCameAtTheEdge) {
  ServerThread server(kEcho);
  std::promise<std::size_t> taken;
  server.hold([&] { taken.set_value(server.server().withdraw_all()); });

  std::error_code ec;
  auto folder = ipc::RuntimeFolder::open(::geteuid(), false, ec);
  ASSERT_TRUE(folder);
  files::UniqueFd early = connect_stream(*folder, class_endpoint_name(kEcho), ec);
  ASSERT_TRUE(early) << ec.message();
  server.release();
  EXPECT_EQ(taken.get_future().get(), 1u);

  // The early client gets its greeting and its answer.
  ASSERT_FALSE(write_all(early.get(), encode(Call{1, {"late"}})));
  FrameReader reader;
  std::vector<Reply> replies;
  while (replies.size() < 2) {
    char buffer[256];
    std::size_t got = 0;
    ASSERT_FALSE(read_some(early.get(), buffer, got, 5000ms));
    reader.append(std::string_view(buffer, got));
    while (auto body = reader.next()) replies.push_back(*decode_reply(*body));
  }
  EXPECT_EQ(replies[0].hr, S_OK);
  EXPECT_EQ(replies[1].values, std::vector<std::string>{"late"});

  HRESULT hr = S_OK;
  EXPECT_FALSE(RemoteObject::connect(kEcho, hr));
  EXPECT_EQ(hr, RPC_E_DISCONNECTED);
}

// Another user's process never gets an object, even where the folder lets it reach the name.
TEST_F(LocalServerTest, AnotherUsersClientIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "acting as another user needs root";
  // A state root that the other user can walk into (the build folder may be closed to it).
  char pattern[] = "/tmp/pellanor-com-peer-XXXXXX";
  ASSERT_TRUE(::mkdtemp(pattern));
  ::chmod(pattern, 0755);
  ::setenv("PELLANOR_ROOT", pattern, 1);
  {
    ServerThread server(kEcho);
    ASSERT_EQ(server.publish_result(), S_OK);
    std::filesystem::path recorded;
    ASSERT_FALSE(ipc::recorded_runtime_folder(0, false, recorded));
    const std::string folder = recorded.string();
    ::chmod(folder.c_str(), 0711);
    const std::string endpoint = folder + "/" + class_endpoint_name(kEcho);
    ::chmod(endpoint.c_str(), 0777);

    std::error_code ec;
    auto nobody = identity::credentials_of_uid(65534, ec);
    ASSERT_TRUE(nobody) << ec.message();
    // 0: connected and then closed without a greeting; anything else says what went wrong.
    auto result = identity::run_as(
        *nobody,
        [&] {
          int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
          sockaddr_un address{};
          address.sun_family = AF_UNIX;
          if (endpoint.size() >= sizeof(address.sun_path)) return 3;
          std::memcpy(address.sun_path, endpoint.c_str(), endpoint.size());
          if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) return 1;
          char byte;
          return ::recv(fd, &byte, 1, 0) == 0 ? 0 : 2;
        },
        ec);
    ::chmod(folder.c_str(), 0700);
    ASSERT_TRUE(result) << ec.message();
    EXPECT_EQ(*result, 0);
    EXPECT_EQ(server.count(), 0);
  }
  std::filesystem::remove_all(pattern);
}

}  // namespace
}  // namespace platform::com
