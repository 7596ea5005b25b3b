#include "pushjob/file_submitter.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <thread>

#include "platform/files/shown_input.h"
#include "pushjob/error_texts.h"
#include "pushjob/file_template.h"
#include "spoolcore/private/job_submission.h"
#include "spoolcore/spoolcore.h"

namespace pushjob {

namespace fs = std::filesystem;
using platform::files::shown_input;

namespace {

// A batch ends at this many files, or once its files hold this many bytes, so that large files
// do not wait long for their jobs.
constexpr std::size_t kMostFilesTogether = 64;
constexpr std::uintmax_t kMostBytesTogether = 32u << 20;

}  // namespace

void FileSubmitter::submit_matching_files(const std::string& file_template) {
  const FileTemplate parts = split_template(file_template);
  const fs::path folder = submission_folder(parts);
  const auto files = matching_files(parts);
  for (const MatchingFile& file : files) add_file((folder / file.name).string(), file.size);
  if (verbose_ && files.empty()) waiting_.push_back({"", file_template});
}

void FileSubmitter::add_file(std::string path, std::uintmax_t size) {
  waiting_.push_back({std::move(path), ""});
  ++waiting_files_;
  waiting_bytes_ += size;
  if (waiting_files_ >= kMostFilesTogether || waiting_bytes_ >= kMostBytesTogether) submit_batch();
}

void FileSubmitter::submit_batch() {
  std::vector<QsaNewJob> jobs;
  for (const Waiting& waiting : waiting_) {
    // The path is both the file and the document name.
    if (!waiting.path.empty()) jobs.push_back({waiting.path.c_str(), waiting.path.c_str(), 0, ResultCode::Failure});
  }
  if (!jobs.empty()) {
    // The library may start the task manager: nothing of ours may still wait in the buffer.
    std::fflush(stdout);
    qsaAddJobsTogether(queue_id_, jobs.data(), static_cast<std::uint32_t>(jobs.size()), last_job_id_);
  }
  auto job = jobs.begin();
  for (const Waiting& waiting : waiting_) {
    if (waiting.path.empty()) {
      std::printf("** No files match: %s\n", shown_input(waiting.unmatched_template).c_str());
      continue;
    }
    if (job->job_id != 0) last_job_id_ = job->job_id;
    report_file(waiting.path, job->result == ResultCode::Success, job->reason);
    ++job;
  }
  waiting_.clear();
  waiting_files_ = 0;
  waiting_bytes_ = 0;
  // The task manager, just woken, gets its turn.
  if (!jobs.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void FileSubmitter::report_file(const std::string& path, bool submitted, const char* reason) {
  if (verbose_) std::printf("Submitting job %s\n", shown_input(path).c_str());
  if (!submitted) {
    // The file stays: it may be the user's only copy.
    std::printf("** Error submitting job: %s\n", shown_input(path).c_str());
    if (*reason != '\0') std::printf("   %s\n", reason);
    all_succeeded_ = false;
  } else if (delete_files_) {
    remove_file(path);
  }
}

void FileSubmitter::remove_file(const std::string& path) {
  std::error_code error;
  if (fs::remove(path, error)) {
    if (verbose_) std::printf("Removed file %s\n", shown_input(path).c_str());
    return;
  }
  // Removing nothing without an error means the file was gone already.
  const int code = error ? error.value() : static_cast<int>(std::errc::no_such_file_or_directory);
  std::printf("** Error removing file: %s\n", system_error_text(code).c_str());
  all_succeeded_ = false;
}

}  // namespace pushjob
