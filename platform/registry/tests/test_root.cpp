/*
 * Test helpers that copy text into bytes and back, one char per byte, and read a whole file in
 * binary mode.
 */
#include "platform/registry/tests/test_root.h"

#include <fstream>
#include <sstream>

namespace platform::registry::testing {

std::vector<std::byte> bytes_of(std::string_view text) {
  std::vector<std::byte> data;
  for (char c : text) data.push_back(static_cast<std::byte>(c));
  return data;
}

std::string text_of(const std::vector<std::byte>& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  // A file that cannot be opened yields no characters, so the result is an empty string, not an
  // error.
  content << in.rdbuf();
  return content.str();
}

}  // namespace platform::registry::testing
