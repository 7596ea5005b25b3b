#pragma once
// One port of the monitor. The handle that OpenPort gives its caller is the record itself.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/spooler/spool_file.h"

namespace portcatcher {

// Bit 0 of the flags: a document is in progress (from a successful StartDocPort to its
// EndDocPort).
inline constexpr std::uint32_t kDocumentInProgress = 1;

struct VirtualPortRecord {
  explicit VirtualPortRecord(std::string name, std::uint32_t initial_flags = 0)
      : port_name(std::move(name)), flags(initial_flags) {}

  std::string port_name;
  std::string document_name;
  std::uint32_t flags = 0;
  std::optional<platform::spooler::SpoolFile> spool_file;
  std::string printer_name;
  std::filesystem::path spool_file_path;
  std::string user_sid;  // the printing user's; never the local system account
  std::uint32_t job_id = 0;
  bool use_current_user = false;

  // Work for the printing user runs in a process that is that user for good, so a record has
  // no impersonation to end. What it has instead:
  int open_handles = 0;                        // OpenPort calls not yet closed
  bool started_without_file = false;           // StartDocPort said yes but captures nothing
  std::optional<std::error_code> write_error;  // the spool file lost data

  // Back to "no document": keeps the port's name, handles and job id.
  void end_document() {
    document_name.clear();
    flags &= ~kDocumentInProgress;
    spool_file.reset();
    spool_file_path.clear();
    started_without_file = false;
    write_error.reset();
  }
};

}  // namespace portcatcher
