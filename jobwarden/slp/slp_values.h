#pragma once
// The registry values of a destination pick: what the SLP client service published for the
// whole machine (the picker's answer in the job's key is read with spoolcore's slp_pick).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace jobwarden::slp {

// Below HKEY_LOCAL_MACHINE; written by the SLP client service, read only here.
inline constexpr std::string_view kSlpKey = "System\\CurrentControlSet\\Services\\SLP";
inline constexpr std::string_view kSlpKeyShown = "HKLM\\System\\CurrentControlSet\\Services\\SLP";
inline constexpr std::string_view kPrintDestinations = "PrintDestinations";
inline constexpr std::string_view kPrintDestinationsAttrs = "PrintDestinationsAttrs";

struct Published {
  bool key_opened = false;
  std::optional<std::string> destinations;  // nothing when it could not be read
  std::optional<std::string> attributes;
};
Published read_published();

}  // namespace jobwarden::slp
