#pragma once
// Announcements to the programs of the library's user: registered messages posted, never
// sent, to every program that registered a top-level window.

#include <cstdint>
#include <span>
#include <string_view>

namespace spoolcore {

inline constexpr std::string_view kUiMessage = "QSA_UI_MESSAGE";
inline constexpr std::string_view kSlpUiMessage = "QSA_SLP_UI_MESSAGE";
inline constexpr std::string_view kTmMessage = "QSA_TM_MESSAGE";

// Posts the registered message to all top-level windows; false when the name could not be
// registered (nothing is posted then).
[[nodiscard]] bool broadcast_registered(std::string_view message_name, std::uint64_t wparam, std::uint64_t lparam);

// One registered message to be posted to all top-level windows.
struct Announcement {
  std::string_view message_name;  // one of the names above
  std::uint64_t wparam = 0;
  std::uint64_t lparam = 0;
};

// Posts the announcements in their order, each as broadcast_registered would, looking for the
// windows once for them all. One whose name could not be registered is left out.
void broadcast_registered(std::span<const Announcement> announcements);

// True when the name can be registered.
[[nodiscard]] bool can_register(std::string_view message_name);

}  // namespace spoolcore
