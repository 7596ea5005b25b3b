/*
 * Writes and reads a port's device URI, carrying the printer's previous device URI and policy as
 * percent-encoded query values. port_device_uri encodes each value with encoded(). parse_port_uri
 * splits the query on '&' and decodes each value with decoded(), so values holding '&', '?' or '/'
 * come back intact.
 */
#include "platform/spooler/port_uri.h"

#include <strings.h>

#include <utility>

namespace platform::spooler {
namespace {

bool unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string encoded(std::string_view text) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    }
  }
  return out;
}

std::optional<std::string> decoded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    // An escape needs two more characters. For "%4" (size 2) at i 0, i + 2 is 2, which is not
    // below the size, so the text is refused.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = hex_value(text[i + 1]);
    const int low = hex_value(text[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // A decoded NUL byte, as from "%00", makes the whole value invalid.
  if (out.find('\0') != std::string::npos) return std::nullopt;
  return out;
}

}  // namespace

std::string port_device_uri(std::string_view scheme, std::string_view port, std::string_view previous,
                            std::string_view previous_policy) {
  std::string uri = std::string(scheme) + ":/" + std::string(port);
  char separator = '?';
  // Only non-empty values are written, the first after '?' and the next after '&'. Scheme "s",
  // port "p" and only a policy "x" give "s:/p?policy=x".
  for (const auto& [name, value] : {std::pair{"was=", previous}, std::pair{"policy=", previous_policy}}) {
    if (value.empty()) continue;
    uri += separator + std::string(name) + encoded(value);
    separator = '&';
  }
  return uri;
}

std::optional<PortUri> parse_port_uri(std::string_view scheme, std::string_view uri) {
  // The scheme is compared ignoring case, but ":/" must follow it exactly.
  if (uri.size() < scheme.size() + 2 || ::strncasecmp(uri.data(), scheme.data(), scheme.size()) != 0 ||
      uri.substr(scheme.size(), 2) != ":/")
    return std::nullopt;
  std::string_view rest = uri.substr(scheme.size() + 2);
  PortUri parsed;
  const std::size_t query = rest.find('?');
  parsed.port = std::string(rest.substr(0, query));
  if (parsed.port.empty() || parsed.port.find('/') != std::string::npos) return std::nullopt;
  if (query == std::string_view::npos) return parsed;
  // The values are encoded, so an '&' only ever separates parameters.
  std::string_view parameters = rest.substr(query + 1);
  while (true) {
    const std::size_t end = parameters.find('&');
    const std::string_view parameter = parameters.substr(0, end);
    std::string* field = nullptr;
    std::string_view value;
    if (parameter.starts_with("was=")) {
      field = &parsed.previous;
      value = parameter.substr(4);
    } else if (parameter.starts_with("policy=")) {
      field = &parsed.previous_policy;
      value = parameter.substr(7);
    }
    if (!field || !field->empty()) return std::nullopt;  // unknown or twice
    auto text = decoded(value);
    if (!text) return std::nullopt;
    *field = std::move(*text);
    // The last parameter has no '&' after it. An empty parameter, as from a trailing '&', matches
    // neither name and is refused.
    if (end == std::string_view::npos) return parsed;
    parameters = parameters.substr(end + 1);
  }
}

}  // namespace platform::spooler
