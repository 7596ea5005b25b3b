#pragma once
// How the installation libraries report a failure: a box "<Class>::<operation> Error: <text>"
// with the detail that names what failed, and the failure code for the caller.

#include <string_view>
#include <system_error>

#include "platform/com/hresult.h"

namespace portwright {

// The failure code of a spooler or system error: a refusal for want of rights is
// E_ACCESSDENIED, any other IPP failure E_FAIL (its text the detail).
[[nodiscard]] platform::com::HRESULT hresult_of(std::error_code ec);

// Shows the box; returns `hr`, or E_FAIL when `hr` is no failure.
[[nodiscard]] platform::com::HRESULT show_install_error(std::string_view caption, std::string_view class_name,
                                                        std::string_view operation, platform::com::HRESULT hr,
                                                        std::string_view detail);

}  // namespace portwright
