#pragma once
// A private state root for each test: PELLANOR_ROOT points into a fresh folder, removed after.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace platform::registry::testing {

class StateRootTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path root_;
};

std::vector<std::byte> bytes_of(std::string_view text);
std::string text_of(const std::vector<std::byte>& data);
std::string read_file(const std::filesystem::path& file);

}  // namespace platform::registry::testing
