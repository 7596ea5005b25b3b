#include "spoolcore/frame/installation_folder.h"

#include <array>

#include "spoolcore/frame/registry_values.h"
#include "spoolcore/frame/root_keys.h"

namespace spoolcore {

namespace reg = platform::registry;

namespace {

// A value that begins with a double quote starts after it and ends before its last double
// quote, when there is one after the first character.
std::string without_quotes(std::string text) {
  if (text.empty() || text.front() != '"') return text;
  text.erase(0, 1);
  if (auto last = text.rfind('"'); last != std::string::npos) text.erase(last);
  return text;
}

}  // namespace

std::string installation_folder(std::size_t buffer_size) {
  reg::RegKey key;
  if (open_machine_key(kProductKey, reg::Access::Read, key) != reg::Status::Ok) return {};
  std::array<std::byte, 1024> buffer{};
  reg::ValueInfo info;
  if (key.query_value("TargetDir", info, buffer) != reg::Status::Ok || info.type != reg::ValueType::Sz) return {};
  std::string folder = without_quotes(text_of_bytes(buffer.data(), info.size));
  if (folder.size() >= buffer_size) return {};
  return folder;
}

std::string spool_folder_below(std::string_view installation) {
  std::string folder(installation);
  folder += "/Spool/";
  return folder;
}

}  // namespace spoolcore
