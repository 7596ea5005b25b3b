/*
 * Checks a value typed for a protocol option before it is stored, and returns either the string to
 * store or a warning text with its caption. The LPD queue name option is tested first: it must be
 * non-empty, hold no space, and pass the splice test. Number options must parse with
 * try_str_to_int_rounded and fall within MinValue..MaxValue. A list value found in ValueList
 * passes as typed. Every other value passes unless it holds ";" or a control character. parse_port
 * reads a port number strictly.
 */
#include "deskpane/port_wizard/option_check.h"

#include <algorithm>
#include <charconv>

#include "deskpane/gen_funcs/gen_funcs.h"

namespace deskpane {
namespace {

constexpr std::string_view kDataEntryError = "Data entry error";

bool splices_options(std::string_view value) {
  return std::any_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes below 0x20 and the DEL byte 0x7F count as control characters. Bytes above 0x7F, such
    // as parts of UTF-8 sequences, pass.
    return c == ';' || byte < 0x20 || byte == 0x7F;
  });
}

OptionCheck refused(std::string text) {
  return {std::nullopt, OptionRefusal{std::move(text), std::string(kDataEntryError)}};
}

}  // namespace

OptionRefusal lpd_queue_name_refusal(std::string_view label) {
  return {"Value for \"" + std::string(label) + "\" must be a valid non-space string.", std::string(kDataEntryError)};
}

bool valid_lpd_queue_name(std::string_view name) {
  return !name.empty() && name.find(' ') == name.npos && !splices_options(name);
}

OptionCheck check_option_value(const TcvnNameValueDef& def, std::string_view value) {
  if (def.Name == kLpdQueueNameOption && !valid_lpd_queue_name(value)) {
    return {std::nullopt, lpd_queue_name_refusal(def.Label)};
  }
  if (def.Kind == TcvnNameValueDef::kNumber) {
    std::int32_t number = 0;
    if (!try_str_to_int_rounded(value, number) || number < def.MinValue || number > def.MaxValue) {
      return refused("Value for \"" + def.Label + "\" must be between " + std::to_string(def.MinValue) + " and " +
                     std::to_string(def.MaxValue) + ".");
    }
    // The stored text is the parsed number written out again by std::to_string, so it can differ
    // from what was typed.
    return {std::to_string(number), std::nullopt};
  }
  // A list value that is not among the definition's values is not refused here. It falls through
  // to the splice check below.
  if (def.Kind == TcvnNameValueDef::kList &&
      std::find(def.ValueList.begin(), def.ValueList.end(), value) != def.ValueList.end()) {
    return {std::string(value), std::nullopt};
  }
  if (splices_options(value)) {
    return refused("Value for \"" + def.Label + "\" must not hold a \";\" or a control character.");
  }
  return {std::string(value), std::nullopt};
}

std::optional<std::uint16_t> parse_port(std::string_view text) {
  unsigned value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars must consume the whole text, so "" and "80 " fail. A sign fails for an unsigned
  // target. "0" and "65536" fail the range test.
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

}  // namespace deskpane
