/*
 * Starts the spooler program as a child process, tracks each run in a table keyed by a token, and
 * passes its answer or its exit to the session's callback. The token reaches the child in
 * qsatmProcHandle and comes back with the answer, and on_answer also checks the sender's pid. The
 * child's descriptor is watched for readability, which on_exit takes as the end of the process. A
 * record leaves the table only through end, reached from stop, the destructor, or an answer or
 * exit that finds no callback left.
 */
#include "jobwarden/printfile/spooler_process.h"

#include <filesystem>

#include "common/status_messages.h"
#include "platform/ipc/message.h"
#include "platform/ipc/message_queue.h"
#include "platform/process/environment.h"
#include "platform/process/spawn.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

// Example: 0x00050007 gives 7, and 0x00010000, whose low 16 bits are 0, gives
// kAbnormalTermination.
std::uint32_t spooler_status(std::uint64_t status) {
  if (status == 0) return 0;
  const auto code = static_cast<std::uint32_t>(status & 0xFFFFu);
  return code == 0 ? msg::kAbnormalTermination : code;
}

// end erases each record it is given, so the loop ends with the table empty after sending WM_QUIT
// to each child still running.
SpoolerProcesses::~SpoolerProcesses() {
  while (!records_.empty()) end(records_.begin()->first);
}

std::optional<std::uint32_t> SpoolerProcesses::start(const std::string& folder,
                                                     std::vector<std::pair<std::string, std::string>> variables,
                                                     SpoolerAnswer answer) {
  // Tokens count up from 1 per start.
  const std::uint32_t token = next_token_++;
  variables.emplace_back("qsatmProcHandle", std::to_string(token));
  platform::process::SpawnOptions options;
  const std::string program = (std::filesystem::path(folder) / kProgram).string();
  options.argv = {program};
  // The child's own copy: setting this process's environment would pull it from under the
  // store thread, which reads it (the state root) inside the library.
  options.environment = platform::process::environment_entries();
  for (const auto& [name, value] : variables)
    platform::process::set_environment_entry(options.environment, name, value);
  std::error_code ec;
  std::optional<platform::process::Child> child = platform::process::spawn(options, ec);
  if (!child) return std::nullopt;
  auto record = std::make_unique<SpoolerProcessRecord>();
  record->token_ = token;
  record->answer_ = std::move(answer);
  const int fd = child->fd();
  record->child_ = std::move(child);
  // The exit watch fires once the child's descriptor reads as readable. If it cannot be added,
  // watch_ stays 0, and end and on_exit skip removing it.
  record->watch_ = loop_.add_fd(
      fd, platform::eventloop::kReadable, [this, token](std::uint32_t) { on_exit(token); }, ec);
  if (ec) record->watch_ = 0;
  records_.emplace(token, std::move(record));
  return token;
}

void SpoolerProcesses::on_answer(std::uint64_t status, std::uint64_t token, pid_t sender) {
  // A token above 32 bits cannot be in the table and is treated as unknown.
  auto it = token <= 0xFFFFFFFFu ? records_.find(static_cast<std::uint32_t>(token)) : records_.end();
  if (it == records_.end() || it->second->pid() != sender) return;
  // The callback is moved out before the call because the session stops the subprocess, which
  // erases this record and invalidates the iterator. An empty callback means the session gave up,
  // and the record is ended instead.
  SpoolerAnswer answer = std::move(it->second->answer_);
  it->second->answer_ = nullptr;
  if (answer) {
    answer(spooler_status(status));  // the session stops the subprocess as its first step
  } else {
    end(static_cast<std::uint32_t>(token));
  }
}

// Ended without answering: the waiting session fails instead of waiting for ever.
void SpoolerProcesses::on_exit(std::uint32_t token) {
  auto it = records_.find(token);
  if (it == records_.end()) return;
  SpoolerAnswer answer = std::move(it->second->answer_);
  it->second->answer_ = nullptr;
  // The watch is removed at once so the still readable descriptor does not call on_exit again.
  if (it->second->watch_) loop_.remove_fd(it->second->watch_);
  it->second->watch_ = 0;
  if (answer) {
    answer(msg::kAbnormalTermination);
  } else {
    end(token);
  }
}

void SpoolerProcesses::stop(std::uint32_t token) { end(token); }

// Keeps the record and only clears its callback and sends WM_QUIT, so a later answer or exit finds
// the record and ends it.
void SpoolerProcesses::give_up(std::uint32_t token) {
  auto it = records_.find(token);
  if (it == records_.end()) return;
  it->second->answer_ = nullptr;
  if (it->second->pid() != 0) platform::ipc::post_thread_message(it->second->pid(), platform::ipc::WM_QUIT, 0, 0);
}

void SpoolerProcesses::end(std::uint32_t token) {
  auto it = records_.find(token);
  if (it == records_.end()) return;
  SpoolerProcessRecord& record = *it->second;
  if (record.watch_) loop_.remove_fd(record.watch_);
  std::error_code ec;
  // WM_QUIT goes only to a child that try_wait shows is still running.
  if (record.child_ && !record.child_->try_wait(ec)) {
    platform::ipc::post_thread_message(record.pid(), platform::ipc::WM_QUIT, 0, 0);
  }
  records_.erase(it);
}

}  // namespace jobwarden
