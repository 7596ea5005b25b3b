#pragma once
// Spool copies: every job keeps a private copy of its print file in the spool folder, named
// "KQP" and a unique part, owned by the job's user with mode 0600, so that the submitter may
// remove its own file at once. The copy goes with its job.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/files/private_copy.h"

namespace spoolcore {

// SpoolPath when the user root sets it, else the Spool folder below the installation folder;
// empty when neither is known.
std::filesystem::path spool_folder();

// Copies the file into the spool folder for the library's user; the full path of the copy, or
// nothing (and no file left, the cause in `error` when given) when it cannot be made.
[[nodiscard]] std::optional<std::string> copy_to_spool(std::string_view file_path, std::error_code* error = nullptr);

// As copy_to_spool into `folder` (the spool folder, taken once for all the copies made
// together): the copy is not on the disk until flush_spool_copies() says so.
[[nodiscard]] std::optional<platform::files::UnflushedCopy> copy_to_spool_unflushed(std::string_view file_path,
                                                                                    const std::filesystem::path& folder,
                                                                                    std::error_code* error = nullptr);

// Makes copies made by copy_to_spool_unflushed into `folder` (in the order they were made)
// durable together and closes them; per copy, no error when it is on the disk.
[[nodiscard]] std::vector<std::error_code> flush_spool_copies(std::span<platform::files::UniqueFd> copies,
                                                              const std::filesystem::path& folder);

// True for a file directly in a folder where the library keeps spool copies (the spool
// folder, or the Spool folder below the installation folder), so that only those are deleted
// with their jobs.
[[nodiscard]] bool lies_in_spool_folder(std::string_view path);

// Deletes a spool copy when it lies in a spool folder; anything else is left alone.
void delete_spool_copy(std::string_view path);

}  // namespace spoolcore
