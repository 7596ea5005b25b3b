#include "platform/registry/tests/test_root.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace platform::registry::testing {
namespace fs = std::filesystem;

void StateRootTest::SetUp() {
  const char* base = std::getenv("PELLANOR_TEST_TMP");
  fs::path parent = base && *base ? fs::path(base) : fs::temp_directory_path();
  fs::create_directories(parent);
  std::string pattern = (parent / "registry-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  root_ = pattern;
  setenv("PELLANOR_ROOT", root_.c_str(), 1);
}

void StateRootTest::TearDown() {
  unsetenv("PELLANOR_ROOT");
  std::error_code ec;
  fs::remove_all(root_, ec);
}

std::vector<std::byte> bytes_of(std::string_view text) {
  std::vector<std::byte> data;
  for (char c : text) data.push_back(static_cast<std::byte>(c));
  return data;
}

std::string text_of(const std::vector<std::byte>& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

}  // namespace platform::registry::testing
