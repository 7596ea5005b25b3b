#include "pushjob/file_submitter.h"

#include <cstdio>
#include <system_error>
#include <thread>

#include "platform/files/shown_input.h"
#include "pushjob/error_texts.h"
#include "pushjob/file_template.h"
#include "spoolcore/spoolcore.h"

namespace pushjob {

namespace fs = std::filesystem;
using platform::files::shown_input;

void FileSubmitter::submit_matching_files(const std::string& file_template) {
  const FileTemplate parts = split_template(file_template);
  const fs::path folder = submission_folder(parts);
  const auto names = matching_file_names(parts);
  for (const std::string& name : names) submit_file(folder, name);
  if (verbose_ && names.empty()) std::printf("** No files match: %s\n", shown_input(file_template).c_str());
}

void FileSubmitter::submit_file(const fs::path& folder, const std::string& name) {
  const std::string path = (folder / name).string();
  if (verbose_) std::printf("Submitting job %s\n", shown_input(path).c_str());
  // The library may start the task manager: nothing of ours may still wait in the buffer.
  std::fflush(stdout);
  // The path is both the file and the document name.
  if (qsaAddJobEx(path.c_str(), queue_id_, path.c_str()) != ResultCode::Success) {
    // The file stays: it may be the user's only copy.
    std::printf("** Error submitting job: %s\n", shown_input(path).c_str());
    all_succeeded_ = false;
  } else if (delete_files_) {
    remove_file(path);
  }
  std::this_thread::yield();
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
