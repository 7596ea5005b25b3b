#pragma once
// A private state root for each test (PELLANOR_ROOT points into a fresh folder, removed after),
// and small helpers for bytes and files.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "testing/state_root.h"

namespace platform::registry::testing {

class StateRootTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(root_.empty()) << "no state root could be made"; }

  ::platform::testing::ScopedStateRoot state_{"registry"};
  std::filesystem::path root_ = state_.path();
};

std::vector<std::byte> bytes_of(std::string_view text);
std::string text_of(const std::vector<std::byte>& data);
std::string read_file(const std::filesystem::path& file);

}  // namespace platform::registry::testing
