#pragma once
// CUPS backends as files: the scheduler runs <ServerBin>/backend/<scheme> for every device URI
// of that scheme. A backend of mode 0700 owned by root is run as root, so it is copied in
// (never linked: the scheduler must not run whatever a link comes to point at) and appears in
// one step, by renaming a finished copy over the name.

#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace platform::spooler {

// The scheduler's ServerBin: PELLANOR_CUPS_SERVERBIN when set (tests and private schedulers),
// else what `cups-config --serverbin` answers. Nothing, with the reason, when neither gives an
// absolute folder.
[[nodiscard]] std::optional<std::filesystem::path> cups_server_bin(std::error_code& ec);

// <server_bin>/backend/<scheme>
std::filesystem::path backend_path(const std::filesystem::path& server_bin, std::string_view scheme);

// Copies `program` to <server_bin>/backend/<scheme>, owned by root with mode 0700, through a
// temporary file renamed over the name. The scheme must be a plain name.
[[nodiscard]] std::error_code install_backend(const std::filesystem::path& server_bin, std::string_view scheme,
                                              const std::filesystem::path& program);

// Removes the backend; one that is not there is no failure.
[[nodiscard]] std::error_code remove_backend(const std::filesystem::path& server_bin, std::string_view scheme);

}  // namespace platform::spooler
