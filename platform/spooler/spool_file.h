#pragma once
// A document's spool file: a file of the calling user in a folder of its own (made with
// mkdtemp, mode 0700), created exclusively without following links, mode 0600. Two users'
// documents of the same name can thus never meet, whatever the shared temporary folder holds.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>

#include "platform/files/unique_fd.h"

namespace platform::spooler {

// The folder for temporary files: TMPDIR when set, else /tmp.
std::filesystem::path temporary_folder();

// A new folder `prefix` + six random characters below `parent`, mode 0700.
[[nodiscard]] std::optional<std::filesystem::path> make_private_folder(const std::filesystem::path& parent,
                                                                       std::string_view prefix, std::error_code& ec);

class SpoolFile {
 public:
  // Creates `name` in `folder`; invalid_argument for a name that is empty, "." or "..", or
  // holds a "/".
  [[nodiscard]] static std::optional<SpoolFile> create(const std::filesystem::path& folder, std::string_view name,
                                                       std::error_code& ec);

  const std::filesystem::path& path() const { return path_; }
  // Writes everything or fails with the errno of the write (a full disk, ...).
  [[nodiscard]] std::error_code write(std::span<const std::byte> data);
  // Closes; a late write error shows here. Not flushed to the disk: a spool file lives only
  // until its document is handed over, and the spooler's job holds the data until then.
  [[nodiscard]] std::error_code close();

 private:
  SpoolFile(std::filesystem::path path, files::UniqueFd fd) : path_(std::move(path)), fd_(std::move(fd)) {}
  std::filesystem::path path_;
  files::UniqueFd fd_;
};

// Removes the file and then its folder, when that is empty.
void remove_spool_file(const std::filesystem::path& file);

}  // namespace platform::spooler
