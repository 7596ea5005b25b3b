#pragma once
// Whether a value may be stored for an option of a protocol. Values are joined into
// "name=value;name=value", so a ";" or a control character would splice in further options.

#include <optional>
#include <string>
#include <string_view>

#include "deskpane/cache/protocol_defs.h"

namespace deskpane {

inline constexpr std::string_view kLpdQueueNameOption = "LPDAN_queue_name";
inline constexpr std::string_view kLpdProtocolName = "LPR/LPD";

// A refusal: the warning's text and caption.
struct OptionRefusal {
  std::string text;
  std::string caption;
};

// The value as it is to be stored (a number rounded to a whole one), or why not.
struct OptionCheck {
  std::optional<std::string> value;
  std::optional<OptionRefusal> refusal;
};

OptionCheck check_option_value(const TcvnNameValueDef& def, std::string_view value);

// The warning for an LPD queue name that is empty or holds a blank.
OptionRefusal lpd_queue_name_refusal(std::string_view label);
[[nodiscard]] bool valid_lpd_queue_name(std::string_view name);

// A port of the destinations page: 1 to 65535.
[[nodiscard]] std::optional<std::uint16_t> parse_port(std::string_view text);

}  // namespace deskpane
