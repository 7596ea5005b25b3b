#pragma once
// A private state root per test, an initialised library, and direct registry access for
// arranging keys and checking what the library wrote.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "spoolcore/spoolcore.h"
#include "testing/staging_folder.h"
#include "testing/state_root.h"

namespace spoolcore::testing {

namespace reg = platform::registry;

using EnumFunction = ResultCode (*)(void*, uint32_t, uint32_t*, uint32_t*);

// What the two calls of an enumeration gave.
struct Enumeration {
  ResultCode first = ResultCode::Failure;
  uint32_t needed = 0xDEADBEEF;
  uint32_t count = 0xDEADBEEF;
  ResultCode second = ResultCode::Failure;
  std::vector<std::byte> buffer;  // exactly `needed` bytes

  template <class Record>
  const Record& record(std::size_t i) const {
    return reinterpret_cast<const Record*>(buffer.data())[i];
  }
};

inline constexpr std::byte kUntouched{0xAB};

class SpoolcoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    state_root_.emplace("spoolcore", platform::testing::passable_temp_folder());
    root_ = state_root_->path();
    ASSERT_FALSE(root_.empty());
    // Programs started as another user (nobody) must reach their folders below the root.
    std::filesystem::permissions(root_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                            std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                            std::filesystem::perms::others_exec);
    ASSERT_EQ(qsaInitialize(QSA_API_VERSION), ResultCode::Success);
  }

  void TearDown() override {
    qsaSetUserSid(nullptr);
    qsaDeInitialize();
    state_root_.reset();
  }

  std::optional<platform::testing::ScopedStateRoot> state_root_;
  std::filesystem::path root_;

 public:
  // A key below the product key of the current user's hive (created when missing).
  static reg::RegKey user_key(const std::string& below_product) {
    reg::RegKey key;
    EXPECT_EQ(reg::create_key(reg::RootKey::CurrentUser, product(below_product), key), reg::Status::Ok);
    return key;
  }

  static reg::RegKey machine_key(const std::string& below_product) {
    reg::RegKey key;
    EXPECT_EQ(reg::create_key(reg::RootKey::LocalMachine, product(below_product), key), reg::Status::Ok);
    return key;
  }

  static bool user_key_exists(const std::string& below_product) {
    reg::RegKey key;
    return reg::open_key(reg::RootKey::CurrentUser, product(below_product), reg::Access::Read, key) == reg::Status::Ok;
  }

  static std::string product(const std::string& below) {
    return below.empty() ? "Software\\Corvane\\Pellanor" : "Software\\Corvane\\Pellanor\\" + below;
  }

  static void set_raw(const reg::RegKey& key, const std::string& name, reg::ValueType type, std::string_view bytes) {
    ASSERT_EQ(key.set_value(name, type, std::as_bytes(std::span(bytes.data(), bytes.size()))), reg::Status::Ok);
  }

  // Both calls of the protocol: size 0 first, then a buffer of exactly the size needed
  // (plus `extra` bytes), filled with kUntouched beforehand. The buffer is on the heap, so a
  // write past it is caught by the address sanitizer.
  static Enumeration enumerate(EnumFunction function, uint32_t extra = 0) {
    Enumeration e;
    e.first = function(nullptr, 0, &e.needed, &e.count);
    if (e.first != ResultCode::MoreData) return e;
    e.buffer.assign(e.needed + extra, kUntouched);
    e.second = function(e.buffer.data(), static_cast<uint32_t>(e.buffer.size()), &e.needed, &e.count);
    return e;
  }
};

}  // namespace spoolcore::testing
