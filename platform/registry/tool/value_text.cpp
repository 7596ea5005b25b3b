/*
 * Converts between registry values and command-line text. One table pairs each known type with its
 * name and serves lookups both ways. data_text renders stored bytes as one line. data_of_arguments
 * builds the bytes to store, handing DWORD and binary text to parsers and storing other text byte
 * for byte with a closing NUL. Data that cannot be shown as text is shown in hex.
 */
#include "platform/registry/tool/value_text.h"

#include <charconv>
#include <cstdio>

#include "platform/registry/dword_data.h"

namespace platform::registry::tool {
namespace {

struct TypeName {
  ValueType type;
  std::string_view name;
};

// REG_NONE is listed so that type_name can show it, but type_of_name refuses it, so set cannot
// make a value of that type.
constexpr TypeName kTypeNames[] = {
    {ValueType::None, "REG_NONE"},     {ValueType::Sz, "REG_SZ"},       {ValueType::ExpandSz, "REG_EXPAND_SZ"},
    {ValueType::Binary, "REG_BINARY"}, {ValueType::Dword, "REG_DWORD"}, {ValueType::MultiSz, "REG_MULTI_SZ"},
};

std::string_view as_text(const std::vector<std::byte>& data) {
  return {reinterpret_cast<const char*>(data.data()), data.size()};
}

std::vector<std::byte> bytes_of(std::string_view text) {
  std::vector<std::byte> data;
  for (char c : text) data.push_back(static_cast<std::byte>(c));
  return data;
}

// An optional 0x or 0X prefix switches to base 16; from_chars accepts no sign and no value above
// 32 bits, so 4294967296 fails as out of range.
std::optional<std::vector<std::byte>> dword_of(std::string_view text, std::string& error) {
  std::uint32_t number = 0;
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    text.remove_prefix(2);
    base = 16;
  }
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), number, base);
  // The empty check catches "" and a bare "0x"; the end check rejects trailing characters, as in
  // 12abc.
  if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) {
    error = "REG_DWORD data must be a number from 0 to 4294967295 (decimal, or hexadecimal after 0x)";
    return std::nullopt;
  }
  // Stored as the four bytes that check_value requires for a REG_DWORD.
  const auto bytes = dword_bytes(number);
  return std::vector<std::byte>(bytes.begin(), bytes.end());
}

std::optional<std::vector<std::byte>> binary_of(std::string_view text, std::string& error) {
  std::string digits;
  // Commas and blanks are dropped first, so 01,ff, 01 ff and 01ff all give the bytes 0x01 0xff; an
  // empty text gives no bytes.
  for (char c : text)
    if (c != ',' && c != ' ') digits += c;
  std::vector<std::byte> data;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    unsigned byte = 0;
    std::string_view pair = std::string_view(digits).substr(i, 2);
    auto [end, ec] = std::from_chars(pair.data(), pair.data() + pair.size(), byte, 16);
    // An odd digit count leaves a last pair of one digit, which the size check rejects, so 01f
    // fails.
    if (pair.size() != 2 || ec != std::errc{} || end != pair.data() + 2) {
      error = "REG_BINARY data must be pairs of hexadecimal digits, such as 01,ff or 01ff";
      return std::nullopt;
    }
    data.push_back(static_cast<std::byte>(byte));
  }
  return data;
}

}  // namespace

std::string_view type_name(ValueType type) {
  for (const TypeName& entry : kTypeNames)
    if (entry.type == type) return entry.name;
  return "REG_UNKNOWN";
}

std::optional<ValueType> type_of_name(std::string_view name) {
  for (const TypeName& entry : kTypeNames)
    if (entry.name == name && entry.type != ValueType::None) return entry.type;
  return std::nullopt;
}

std::string data_text(const Value& value) {
  std::string_view text = as_text(value.data);
  switch (value.type) {
    case ValueType::Sz:
    // Text stops at the first NUL, so the stored terminator and anything after it are not shown.
    case ValueType::ExpandSz: return std::string(text.substr(0, text.find('\0')));
    case ValueType::Dword:
      // A DWORD whose size is not four falls through to the hex dump below.
      if (value.data.size() == 4) {
        char out[16];
        std::snprintf(out, sizeof out, "0x%x", dword_value(value.data));
        return out;
      }
      break;
    case ValueType::MultiSz: {
      std::string out;
      // An empty text ends the list: the bytes a NUL b NUL NUL give a\0b, with a literal backslash
      // and zero between the texts; a last text without a NUL is still shown.
      while (!text.empty() && text.front() != '\0') {
        std::size_t end = text.find('\0');
        if (!out.empty()) out += "\\0";
        out += text.substr(0, end);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
      }
      return out;
    }
    default: break;
  }
  // The hex form for binary data, REG_NONE, unknown types and DWORDs of the wrong size: two
  // uppercase digits per byte, with no separator.
  std::string out;
  char hex[4];
  for (std::byte b : value.data) {
    std::snprintf(hex, sizeof hex, "%02X", static_cast<unsigned>(b));
    out += hex;
  }
  return out;
}

std::optional<std::vector<std::byte>> data_of_arguments(ValueType type, const std::vector<std::string>& arguments,
                                                        std::string& error) {
  // Each text gets a NUL and the list one more, so no arguments give a single NUL byte.
  if (type == ValueType::MultiSz) {
    std::vector<std::byte> data;
    for (const std::string& item : arguments) {
      if (item.empty()) {
        error = "a REG_MULTI_SZ cannot hold an empty text (it would end the list)";
        return std::nullopt;
      }
      auto bytes = bytes_of(item);
      data.insert(data.end(), bytes.begin(), bytes.end());
      data.push_back(std::byte{0});
    }
    data.push_back(std::byte{0});
    return data;
  }
  if (arguments.size() != 1) {
    error = std::string(type_name(type)) + " needs exactly one DATA argument";
    return std::nullopt;
  }
  const std::string& text = arguments.front();
  switch (type) {
    case ValueType::Dword: return dword_of(text, error);
    case ValueType::Binary: return binary_of(text, error);
    // REG_SZ and REG_EXPAND_SZ get the text's bytes plus one closing NUL.
    default: {
      auto data = bytes_of(text);
      data.push_back(std::byte{0});
      return data;
    }
  }
}

}  // namespace platform::registry::tool
