#pragma once
// The print spooler as the port monitor, the installation tools and the printer wizard see
// it: printers with their descriptions and device URIs, and the jobs printed to them. The
// real spooler is the CUPS scheduler, reached over IPP (CupsSpooler); a program or a test may
// put another one in its place.
//
// A printer goes by its description (CUPS "printer-info"), which may hold blanks that queue
// names cannot; a printer without a description goes by its queue name.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace platform::spooler {

// What may be done to a job; the numbers are those that callers of SetJob know.
enum class JobControl : std::uint32_t {
  Pause = 1,   // hold the job
  Resume = 2,  // release a held job
  Cancel = 3,
  Restart = 4,  // print it again from the start
  Delete = 5,   // remove the job for good
};

struct PrinterInfo {
  std::string queue;        // the CUPS queue name
  std::string description;  // printer-info, may be empty
  std::string device_uri;
  bool accepting = true;        // printer-is-accepting-jobs
  bool stopped = false;         // printer-state is stopped (disabled)
  std::string state_message{};  // printer-state-message: why it is stopped or rejects jobs
  std::string op_policy{};      // printer-op-policy: who may do what to the printer and its jobs
};

// The name by which the system knows a printer: its description, else its queue name.
std::string printer_name_of(const PrinterInfo& printer);

struct JobInfo {
  std::uint32_t id = 0;
  std::string queue;  // the queue the job was printed to
  std::string user;   // the user CUPS recorded for it
  std::string title;
  bool held = false;
  bool finished = false;  // completed, cancelled or aborted
};

class Spooler {
 public:
  virtual ~Spooler() = default;
  virtual std::vector<PrinterInfo> printers(std::error_code& ec) = 0;
  [[nodiscard]] virtual std::optional<JobInfo> job(std::uint32_t job_id, std::error_code& ec) = 0;
  // `printer` is a printer name (description or queue); no_such_file_or_directory when no
  // printer has it or the job is not one of that printer's.
  [[nodiscard]] virtual std::error_code set_job(std::string_view printer, std::uint32_t job_id, JobControl control) = 0;
};

// The printer whose name (description, else queue name) is `name`, or whose queue is `name`.
[[nodiscard]] std::optional<PrinterInfo> find_printer(Spooler& spooler, std::string_view name, std::error_code& ec);

// The process's spooler: the CUPS scheduler named by CUPS_SERVER (else the system's), except
// that inside a CUPS backend the backend's own job is controlled by the backend (see
// backend_job.h). set_spooler(nullptr) goes back to that default; it returns the old one.
std::shared_ptr<Spooler> set_spooler(std::shared_ptr<Spooler> spooler);
std::shared_ptr<Spooler> current_spooler();

}  // namespace platform::spooler
