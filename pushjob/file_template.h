#pragma once
// File templates: a folder part (everything up to the last "/") and a name pattern that is
// matched against the names in that folder, never through a shell.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pushjob {

struct FileTemplate {
  std::string folder;        // as given, with its trailing "/"; empty for the current folder
  std::string name_pattern;  // the last part
};

FileTemplate split_template(std::string_view file_template);

// The folder for the submitted paths: the template's folder made absolute against the
// current folder (without "." steps), or as given when that fails.
std::filesystem::path submission_folder(const FileTemplate& file_template);

// A name matches the pattern when it equals it (so a name that the shell expanded matches
// itself whatever characters it holds), when it matches it as a shell pattern, or, for a
// pattern ending in ".*", when it matches the pattern without that ending: as users of other
// systems expect, "*.*" takes names without a dot too.
[[nodiscard]] bool template_name_matches(std::string_view pattern, std::string_view name);

struct MatchingFile {
  std::string name;
  std::uintmax_t size = 0;
};

// The files in the template's folder that match and are regular, non-empty files (links
// followed), in name order. A folder that cannot be read matches nothing.
std::vector<MatchingFile> matching_files(const FileTemplate& file_template);

}  // namespace pushjob
