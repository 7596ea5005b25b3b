/*
 * Reads a CUPS backend's job from its command line and environment, makes the job's data standard
 * input, and turns SIGTERM into a flag that read_input checks. It also carries the own-job
 * channel. OwnJobControls::open makes a pipe and writes the job id, write descriptor and copy
 * count into PELLANOR_JOB_CONTROL. Elsewhere in the process, own_job_channel parses that value and
 * send_own_job_control writes one byte per control, while take drains those bytes on the backend's
 * side. The variable must be set before code that reads it runs, and is unset when the controls
 * are destroyed.
 */
#include "platform/spooler/backend_job.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdlib>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace platform::spooler {
namespace {

constexpr const char* kChannelVariable = "PELLANOR_JOB_CONTROL";
// More than any scheduler allows (CUPS's MaxCopies defaults to 9999).
constexpr std::uint32_t kMostCopies = 1000000;

// Written by the SIGTERM handler and read by read_input and termination_requested.
std::atomic<bool> g_termination{false};

extern "C" void on_termination(int) { g_termination.store(true); }

std::error_code errno_code(int err) { return {err, std::system_category()}; }

std::string env_text(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

template <typename Number>
bool parse_number(std::string_view text, Number& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // The whole text must form the number: "12x", "" and "-1" for an unsigned type all fail, as does
  // a value out of range.
  return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

}  // namespace

std::optional<BackendJob> backend_job_of(int argc, const char* const* argv, std::string& error) {
  // CUPS passes six arguments when the data comes on standard input, and seven when the data is a
  // file.
  if (argc < 6 || argc > 7) {
    error = "Usage: " + std::string(argc > 0 ? argv[0] : "backend") + " job-id user title copies options [file]";
    return std::nullopt;
  }
  BackendJob job;
  // Job id 0 is refused along with non-numbers.
  if (!parse_number(argv[1], job.job_id) || job.job_id == 0) {
    error = "The job id \"" + std::string(argv[1]) + "\" is not a number.";
    return std::nullopt;
  }
  job.user = argv[2];
  job.title = argv[3];
  std::uint32_t copies = 0;
  // Example: "0", "1000001" and "3x" are refused, while "3" passes.
  if (!parse_number(argv[4], copies) || copies == 0 || copies > kMostCopies) {
    error = "The copy count \"" + std::string(argv[4]) + "\" is not a number from 1 to " + std::to_string(kMostCopies) +
            ".";
    return std::nullopt;
  }
  job.options = argv[5];
  // The parsed count is kept only for a job given as a file; with data on standard input, copies
  // stays 1.
  if (argc == 7) {
    job.file = std::filesystem::path(argv[6]);
    job.copies = copies;
  }
  job.queue = env_text("PRINTER");
  job.description = env_text("PRINTER_INFO");
  job.device_uri = env_text("DEVICE_URI");
  job.job_class = env_text("CLASS");
  job.authenticated_user = env_text("AUTH_USERNAME");
  return job;
}

std::error_code take_document_as_input(const BackendJob& job) {
  if (!job.file) return {};
  // O_NOFOLLOW makes the open fail when the named file is a symbolic link.
  files::UniqueFd fd(::open(job.file->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  if (!fd) return errno_code(errno);
  // After dup2, descriptor 0 refers to the file and stays open once fd is closed.
  if (::dup2(fd.get(), 0) < 0) return errno_code(errno);
  return {};
}

std::size_t read_input(std::span<std::byte> buffer, std::error_code& ec) {
  for (;;) {
    // Checked before every read, so a SIGTERM that arrived between reads ends reading without
    // waiting for more data.
    if (g_termination.load()) {
      ec = std::make_error_code(std::errc::interrupted);
      return 0;
    }
    ssize_t n = ::read(0, buffer.data(), buffer.size());
    // A stop asked for just before the read began did not interrupt it; the end of the data
    // that may follow (the sender was stopped too) must not pass for a whole document.
    if (n == 0 && g_termination.load()) continue;
    if (n >= 0) {
      ec.clear();
      return static_cast<std::size_t>(n);
    }
    // EINTR leads to another pass, where the check at the top sees a stop if one was asked for.
    if (errno != EINTR) {
      ec = errno_code(errno);
      return 0;
    }
  }
}

void catch_termination(bool ignore) {
  struct sigaction action {};
  action.sa_handler = ignore ? SIG_IGN : on_termination;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a waiting read must come back
  ::sigaction(SIGTERM, &action, nullptr);
}

bool termination_requested() { return g_termination.load(); }

std::optional<OwnJobControls> OwnJobControls::open(std::uint32_t job_id, std::error_code& ec, std::uint32_t copies) {
  int ends[2];
  // O_CLOEXEC keeps the pipe out of programs the backend executes, so the descriptor named in the
  // variable serves code inside this process. O_NONBLOCK lets take return at once when nothing is
  // queued, and keeps a sender from waiting on a full pipe.
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
    ec = errno_code(errno);
    return std::nullopt;
  }
  OwnJobControls controls{files::UniqueFd(ends[0]), files::UniqueFd(ends[1])};
  // Example: job 42, write end on descriptor 7 and 2 copies give "42:7:2".
  std::string value = std::to_string(job_id) + ":" + std::to_string(ends[1]) + ":" + std::to_string(copies);
  ::setenv(kChannelVariable, value.c_str(), 1);
  ec.clear();
  return controls;
}

OwnJobControls::~OwnJobControls() {
  // The variable is unset only when this object holds the write end.
  if (write_) ::unsetenv(kChannelVariable);
}

std::vector<JobControl> OwnJobControls::take() {
  std::vector<JobControl> out;
  unsigned char codes[64];
  for (;;) {
    ssize_t n = ::read(read_.get(), codes, sizeof codes);
    if (n < 0 && errno == EINTR) continue;
    // End of data, or EAGAIN on the empty non-blocking pipe, ends the loop with what was gathered.
    if (n <= 0) break;
    // Each byte is one control, cast back to JobControl.
    for (ssize_t i = 0; i < n; ++i) out.push_back(static_cast<JobControl>(codes[i]));
  }
  return out;
}

// "job:fd:copies".
std::optional<OwnJobChannel> own_job_channel() {
  const std::string value = env_text(kChannelVariable);
  const auto colon = value.find(':');
  // Two colons are needed. "42:7:2" gives job 42, descriptor 7 and 2 copies; a missing part, a
  // non-number or zero copies gives nothing.
  if (colon == std::string::npos) return std::nullopt;
  const auto second = value.find(':', colon + 1);
  if (second == std::string::npos) return std::nullopt;
  const std::string_view text(value);
  OwnJobChannel channel;
  if (!parse_number(text.substr(0, colon), channel.job_id) ||
      !parse_number(text.substr(colon + 1, second - colon - 1), channel.fd) ||
      !parse_number(text.substr(second + 1), channel.copies) || channel.copies == 0)
    return std::nullopt;
  return channel;
}

std::uint32_t own_job_copies(std::uint32_t job_id) {
  auto channel = own_job_channel();
  // With no channel, or a channel for another job, the count is 1.
  return channel && channel->job_id == job_id ? channel->copies : 1;
}

std::error_code send_own_job_control(const OwnJobChannel& channel, JobControl control) {
  const auto code = static_cast<unsigned char>(control);
  for (;;) {
    ssize_t n = ::write(channel.fd, &code, 1);
    if (n == 1) return {};
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno, so EIO stands for it. EAGAIN on a full pipe is returned
    // rather than waited out.
    return errno_code(n < 0 ? errno : EIO);
  }
}

}  // namespace platform::spooler
