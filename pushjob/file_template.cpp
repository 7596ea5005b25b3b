/*
 * Turns a file template into the files to submit. split_template cuts the text at its last "/"
 * into a folder and a name pattern. listed_folder reads an empty folder as ".", and both
 * submission_folder and matching_files go through it. matching_files lists that folder once, keeps
 * names that pass template_name_matches and whose entry is a non-empty regular file, and returns
 * them sorted by name. submission_folder gives the absolute folder that the listed names are
 * joined to.
 */
#include "pushjob/file_template.h"

#include <algorithm>
#include <system_error>

#include "platform/files/name_pattern.h"

namespace pushjob {

namespace fs = std::filesystem;

namespace {

fs::path listed_folder(const FileTemplate& file_template) {
  // An empty folder part means the current folder. "." is usable both by fs::absolute and by
  // directory_iterator, where an empty path is not.
  return file_template.folder.empty() ? fs::path(".") : fs::path(file_template.folder);
}

// Only "." steps and empty steps go: ".." stays, as a link before it decides where it leads.
fs::path without_dot_steps(const fs::path& path) {
  fs::path result;
  for (const fs::path& step : path) {
    // Iterating "/home/u/./sub/" yields "/", "home", "u", ".", "sub" and a final empty step for
    // the trailing slash. Dropping the last two kinds gives "/home/u/sub".
    if (step.empty() || step == ".") continue;
    result /= step;
  }
  return result;
}

// The size of a regular file (links followed); 0 for anything else.
std::uintmax_t regular_file_size(const fs::directory_entry& entry) {
  std::error_code error;
  // Any status error is reported as 0, the same as a non-regular file, so callers need only one
  // test.
  if (!entry.is_regular_file(error) || error) return 0;
  const std::uintmax_t size = fs::file_size(entry.path(), error);
  return error ? 0 : size;
}

}  // namespace

FileTemplate split_template(std::string_view file_template) {
  const std::size_t slash = file_template.rfind('/');
  if (slash == std::string_view::npos) return {"", std::string(file_template)};
  return {std::string(file_template.substr(0, slash + 1)), std::string(file_template.substr(slash + 1))};
}

fs::path submission_folder(const FileTemplate& file_template) {
  std::error_code error;
  fs::path absolute = fs::absolute(listed_folder(file_template), error);
  // If the folder cannot be made absolute, it is returned as given, which may be empty.
  if (error) return fs::path(file_template.folder);
  return without_dot_steps(absolute);
}

bool template_name_matches(std::string_view pattern, std::string_view name) {
  // The equality test comes first so that a name such as "draft[1].txt" matches itself even though
  // its brackets would form a pattern.
  if (name == pattern || platform::files::matches_name_pattern(pattern, name)) return true;
  constexpr std::string_view kAnyExtension = ".*";
  if (!pattern.ends_with(kAnyExtension)) return false;
  // For "*.*" this retries with "*", so a name like "README" is accepted.
  return platform::files::matches_name_pattern(pattern.substr(0, pattern.size() - kAnyExtension.size()), name);
}

std::vector<MatchingFile> matching_files(const FileTemplate& file_template) {
  std::vector<MatchingFile> files;
  std::error_code error;
  fs::directory_iterator entries(listed_folder(file_template), error);
  // increment(error) stops the loop on a failed step instead of throwing. A folder that cannot be
  // opened leaves error set, so the loop never runs and the result is empty.
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    std::string name = entries->path().filename().string();
    if (!template_name_matches(file_template.name_pattern, name)) continue;
    // A size of 0 covers empty files, folders, fifos and entries whose status cannot be read, and
    // all of these are dropped.
    if (const std::uintmax_t size = regular_file_size(*entries); size > 0) files.push_back({std::move(name), size});
  }
  // Directory order is unspecified, so the result is sorted by byte-wise name comparison to make
  // submission order repeatable.
  std::sort(files.begin(), files.end(), [](const MatchingFile& a, const MatchingFile& b) { return a.name < b.name; });
  return files;
}

}  // namespace pushjob
