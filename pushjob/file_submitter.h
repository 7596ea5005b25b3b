#pragma once
// Submits the files that templates name as jobs of one queue, one job per file, and deletes
// each file after its job was accepted when asked to.

#include <cstdint>
#include <filesystem>
#include <string>

namespace pushjob {

class FileSubmitter {
 public:
  FileSubmitter(std::uint32_t queue_id, bool verbose, bool delete_files)
      : queue_id_(queue_id), verbose_(verbose), delete_files_(delete_files) {}

  void submit_matching_files(const std::string& file_template);

  // False once a job was refused or a submitted file could not be deleted.
  bool all_succeeded() const { return all_succeeded_; }

 private:
  void submit_file(const std::filesystem::path& folder, const std::string& name);
  void remove_file(const std::string& path);

  std::uint32_t queue_id_;
  bool verbose_;
  bool delete_files_;
  bool all_succeeded_ = true;
};

}  // namespace pushjob
