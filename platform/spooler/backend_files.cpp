/*
 * Finds the CUPS scheduler's backend folder and puts a backend program into it or takes one out.
 * cups_server_bin takes the folder from an environment variable, or else from cups-config's
 * output, which output_of collects with a fixed PATH and no input. install_backend opens the
 * program and checks that it is a regular file. write_copy then copies it into a hidden temporary
 * file beside the target, owned by root with mode 0700 and synced, and a rename puts it in place.
 * Scheme names pass plain_name first, so the result stays inside the backend folder.
 */
#include "platform/spooler/backend_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/files/unique_fd.h"
#include "platform/process/spawn.h"

namespace platform::spooler {
namespace {

constexpr std::string_view kDebianServerBin = "/usr/lib/cups";

std::error_code last_errno() { return {errno, std::generic_category()}; }

std::optional<std::string> output_of(std::vector<std::string> argv, std::error_code& ec) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    ec = last_errno();
    return std::nullopt;
  }
  files::UniqueFd read_end(ends[0]);
  process::SpawnOptions options;
  options.argv = std::move(argv);
  options.environment = {"PATH=/usr/bin:/bin"};
  options.stdin_fd = process::kNullStream;
  options.stdout_fd = ends[1];
  auto child = process::spawn(options, ec);
  ::close(ends[1]);
  if (!child) return std::nullopt;
  std::string out;
  char buffer[512];
  for (ssize_t n; (n = ::read(read_end.get(), buffer, sizeof buffer)) > 0;) out.append(buffer, static_cast<size_t>(n));
  auto status = child->wait(ec);
  if (!status) return std::nullopt;
  // A child killed by a signal or exiting non-zero counts as no answer, reported as
  // no_such_file_or_directory.
  if (!status->exited() || status->code != 0) {
    ec = std::make_error_code(std::errc::no_such_file_or_directory);
    return std::nullopt;
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

bool plain_name(std::string_view name) {
  // Refuses "", ".", "..", any slash and any NUL, so that <server_bin>/backend/<scheme> names
  // exactly one entry of the backend folder.
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// Copies the open file into a new file in `folder`; the new file's name, or nothing.
std::optional<std::filesystem::path> write_copy(int source, const std::filesystem::path& folder, std::error_code& ec) {
  // The copy is made in the target's own folder so the later rename stays on one file system and
  // replaces the name in one step; mkostemp fills in the six X's.
  std::string pattern = (folder / ".pellanor-XXXXXX").string();
  files::UniqueFd copy(::mkostemp(pattern.data(), O_CLOEXEC));
  if (!copy) {
    ec = last_errno();
    return std::nullopt;
  }
  char buffer[65536];
  ssize_t n;
  while ((n = ::read(source, buffer, sizeof buffer)) > 0)
    for (ssize_t done = 0; done < n;) {
      ssize_t written = ::write(copy.get(), buffer + done, static_cast<size_t>(n - done));
      if (written < 0) {
        n = -1;
        break;
      }
      done += written;
    }
  // Owner, mode and fsync are all settled before install_backend renames the copy, so the
  // backend's name never shows a partial or non-root file. On any failure the temporary file is
  // removed.
  if (n < 0 || ::fchown(copy.get(), 0, 0) != 0 || ::fchmod(copy.get(), 0700) != 0 || ::fsync(copy.get()) != 0) {
    ec = last_errno();
    ::unlink(pattern.c_str());
    return std::nullopt;
  }
  return pattern;
}

}  // namespace

std::optional<std::filesystem::path> cups_server_bin(std::error_code& ec) {
  std::string folder;
  // An empty variable counts as unset.
  if (const char* chosen = std::getenv("PELLANOR_CUPS_SERVERBIN"); chosen && *chosen) {
    folder = chosen;
  } else {
    // cups-config comes with the development files; without it, the folder Debian's CUPS uses.
    auto answer = output_of({"/usr/bin/cups-config", "--serverbin"}, ec);
    // A failed cups-config leaves its error in ec, but the fallback folder is used and ec is
    // cleared below.
    folder = answer ? *answer : std::string(kDebianServerBin);
  }
  // Only an absolute folder is accepted, so backend paths never depend on the working directory.
  if (!std::filesystem::path(folder).is_absolute()) {
    ec = std::make_error_code(std::errc::invalid_argument);
    return std::nullopt;
  }
  ec.clear();
  return std::filesystem::path(folder);
}

std::filesystem::path backend_path(const std::filesystem::path& server_bin, std::string_view scheme) {
  return server_bin / "backend" / std::string(scheme);
}

std::error_code install_backend(const std::filesystem::path& server_bin, std::string_view scheme,
                                const std::filesystem::path& program) {
  if (!plain_name(scheme)) return std::make_error_code(std::errc::invalid_argument);
  // The program is opened once and then both checked and copied through this descriptor, so
  // replacing the path after the check cannot change what gets copied.
  files::UniqueFd source(::open(program.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source) return last_errno();
  struct stat info {};
  if (::fstat(source.get(), &info) != 0) return last_errno();
  // Only a regular file is copied; a directory or a device gives invalid_argument.
  if (!S_ISREG(info.st_mode)) return std::make_error_code(std::errc::invalid_argument);
  const std::filesystem::path target = backend_path(server_bin, scheme);
  std::error_code ec;
  auto copy = write_copy(source.get(), target.parent_path(), ec);
  if (!copy) return ec;
  // The rename replaces any existing backend in one step. If it fails, the temporary copy is
  // removed and the rename's error is returned.
  if (::rename(copy->c_str(), target.c_str()) != 0) {
    ec = last_errno();
    ::unlink(copy->c_str());
  }
  return ec;
}

std::error_code remove_backend(const std::filesystem::path& server_bin, std::string_view scheme) {
  if (!plain_name(scheme)) return std::make_error_code(std::errc::invalid_argument);
  // ENOENT counts as success, so removing a backend twice is no failure.
  if (::unlink(backend_path(server_bin, scheme).c_str()) != 0 && errno != ENOENT) return last_errno();
  return {};
}

}  // namespace platform::spooler
