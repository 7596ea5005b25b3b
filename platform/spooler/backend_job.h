#pragma once
// The spooler's side of a CUPS backend: what the scheduler hands a backend for one job (its
// arguments and environment), the backend's exit codes, the job's data, the scheduler's
// request to stop, and the job controls that code loaded into the backend asks for its own
// job.
//
// A backend cannot hold or delete its own job over IPP: the scheduler would stop the backend
// to do it. So a backend opens OwnJobControls before it loads a monitor; from then on every
// set_job of the process's spooler (current_spooler()) for that job id is handed to the
// backend instead, which turns them into its exit status. The channel is a pipe named in the
// environment (PELLANOR_JOB_CONTROL), so that a library with its own copy of this layer
// finds it too.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "platform/files/unique_fd.h"
#include "platform/spooler/spooler.h"

namespace platform::spooler {

// The codes a backend ends with (CUPS_BACKEND_*).
enum class BackendStatus : int { Ok = 0, Failed = 1, AuthRequired = 2, Hold = 3, Stop = 4, Cancel = 5 };

struct BackendJob {
  std::uint32_t job_id = 0;
  std::string user;  // the user the scheduler recorded
  std::string title;
  // The copies the backend is to make. The scheduler always passes the count the user asked
  // for, but where filters ran (the data comes on standard input) they made the copies
  // already: only a job handed over as a file (raw data) leaves them to the backend.
  std::uint32_t copies = 1;
  std::string options;
  std::optional<std::filesystem::path> file;  // else the data comes on standard input
  std::string queue;                          // PRINTER
  std::string description;                    // PRINTER_INFO
  std::string device_uri;                     // DEVICE_URI
  std::string job_class;                      // CLASS: the class the job was sent to; empty when sent to the printer
  // AUTH_USERNAME: the user the scheduler authenticated when it took the job (also after a
  // hold, a release or a restart of the scheduler); empty when the client was not asked to
  // prove who it is.
  std::string authenticated_user;

  std::string printer_name() const { return printer_name_of({queue, description, device_uri}); }
};

// The job of a backend's command line (job-id user title copies options [file]) and
// environment; nothing and a text for the user when the arguments are not those of a job
// (also a copy count that is no number from 1 to 1000000).
[[nodiscard]] std::optional<BackendJob> backend_job_of(int argc, const char* const* argv, std::string& error);

// Makes the job's data the process's standard input: the file of the command line when there
// is one (standard input stays otherwise).
[[nodiscard]] std::error_code take_document_as_input(const BackendJob& job);

// Reads the next part of standard input: the bytes read, 0 at the end; interrupted when the
// scheduler asked the backend to stop meanwhile.
std::size_t read_input(std::span<std::byte> buffer, std::error_code& ec);

// SIGTERM (the job was cancelled or the scheduler stops) no longer ends the process: it sets
// termination_requested() and interrupts a read_input. `ignore` drops the signal instead.
void catch_termination(bool ignore = false);
[[nodiscard]] bool termination_requested();

class OwnJobControls {
 public:
  // `copies` is told to code loaded into the backend with the channel (own_job_copies).
  [[nodiscard]] static std::optional<OwnJobControls> open(std::uint32_t job_id, std::error_code& ec,
                                                          std::uint32_t copies = 1);
  OwnJobControls(OwnJobControls&&) noexcept = default;
  OwnJobControls& operator=(OwnJobControls&&) noexcept = default;
  ~OwnJobControls();

  // The controls asked for since the last call, in order.
  std::vector<JobControl> take();

 private:
  OwnJobControls(files::UniqueFd read, files::UniqueFd write) : read_(std::move(read)), write_(std::move(write)) {}
  files::UniqueFd read_;
  files::UniqueFd write_;
};

// The writing side, for the process's spooler: the job and descriptor named in the
// environment, when a backend opened its controls.
struct OwnJobChannel {
  std::uint32_t job_id = 0;
  int fd = -1;
  std::uint32_t copies = 1;
};
[[nodiscard]] std::optional<OwnJobChannel> own_job_channel();
// The copies the scheduler gave the backend for its job; 1 for any other job, or outside a
// backend.
std::uint32_t own_job_copies(std::uint32_t job_id);
[[nodiscard]] std::error_code send_own_job_control(const OwnJobChannel& channel, JobControl control);

}  // namespace platform::spooler
