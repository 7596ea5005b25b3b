#pragma once
// The spooler subprocess of a job whose queue has transformations. It is started from the
// installation folder with what it needs in its environment, works on the print file, and
// answers with the thread message TM_CONTINUE_JOB: wParam the status (0 go on, else the end
// code), lParam the record's token from qsatmProcHandle. It ends when it gets WM_QUIT.
//
// The records live in one table so that an answer that comes after its session gave up (or
// after the subprocess ended) finds its record and only ends it.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/types.h>

#include "platform/eventloop/event_loop.h"
#include "platform/process/child.h"

namespace jobwarden {

class SpoolerProcesses;

// What a record tells its session: the subprocess's answer, or its end without one.
using SpoolerAnswer = std::function<void(std::uint32_t status)>;

class SpoolerProcessRecord {
 public:
  std::uint32_t token() const { return token_; }
  pid_t pid() const { return child_ ? child_->pid() : 0; }
  [[nodiscard]] bool has_session() const { return static_cast<bool>(answer_); }

 private:
  friend class SpoolerProcesses;
  std::uint32_t token_ = 0;
  std::optional<platform::process::Child> child_;
  platform::eventloop::WatchId watch_ = 0;
  SpoolerAnswer answer_;  // empty once the session gave the subprocess up
};

class SpoolerProcesses {
 public:
  static constexpr const char* kProgram = "subspool";

  // `installation_folder`: where the program lies, read once at start; nothing when it was not
  // read (a session then asks the library for it).
  explicit SpoolerProcesses(platform::eventloop::EventLoop& loop,
                            std::optional<std::string> installation_folder = std::nullopt)
      : loop_(loop), installation_folder_(std::move(installation_folder)) {}
  ~SpoolerProcesses();
  SpoolerProcesses(const SpoolerProcesses&) = delete;
  SpoolerProcesses& operator=(const SpoolerProcesses&) = delete;

  // Starts `folder`/subspool with the environment plus `variables` (qsatmProcHandle is added
  // here). The record's token, or nothing when the program could not be started.
  [[nodiscard]] std::optional<std::uint32_t> start(const std::string& folder,
                                                   std::vector<std::pair<std::string, std::string>> variables,
                                                   SpoolerAnswer answer);
  // TM_CONTINUE_JOB: only the subprocess itself may answer for its record. A record whose
  // session gave up is ended; an unknown token or a stranger's answer is ignored.
  void on_answer(std::uint64_t status, std::uint64_t token, pid_t sender);
  // The session is done with the subprocess: WM_QUIT to it while it runs, record released.
  void stop(std::uint32_t token);
  // The session goes away first: a later answer finds no session and only ends the record.
  void give_up(std::uint32_t token);
  std::size_t live() const { return records_.size(); }
  const std::optional<std::string>& installation_folder() const { return installation_folder_; }

 private:
  void on_exit(std::uint32_t token);
  void end(std::uint32_t token);

  platform::eventloop::EventLoop& loop_;
  std::optional<std::string> installation_folder_;
  std::unordered_map<std::uint32_t, std::unique_ptr<SpoolerProcessRecord>> records_;
  std::uint32_t next_token_ = 1;
};

// The status a session goes on with: 0 only for 0; a failure whose low 16 bits are 0 (which
// would read as success) becomes 211, "Abnormal subprocess termination".
std::uint32_t spooler_status(std::uint64_t status);

}  // namespace jobwarden
