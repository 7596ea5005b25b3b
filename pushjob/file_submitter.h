#pragma once
// Submits the files that templates name as jobs of one queue, one job per file, in the order
// of the templates and of the names in each, and deletes each file after its job was accepted
// when asked to. Files are submitted in batches that share the writes that make their jobs
// durable; what is said of each file, and of a template that matched nothing, is printed
// once its batch is done, in the same order and words as one at a time.

#include <cstdint>
#include <string>
#include <vector>

namespace pushjob {

class FileSubmitter {
 public:
  FileSubmitter(std::uint32_t queue_id, bool verbose, bool delete_files)
      : queue_id_(queue_id), verbose_(verbose), delete_files_(delete_files) {}

  // Adds the matching files to the batch, submitting it whenever it is full.
  void submit_matching_files(const std::string& file_template);
  // Submits the files still waiting. Called once every template is taken.
  void finish() { submit_batch(); }

  // False once a job was refused or a submitted file could not be deleted.
  [[nodiscard]] bool all_succeeded() const { return all_succeeded_; }

 private:
  // A file waiting for its batch; or, with an empty path, a template that matched nothing.
  struct Waiting {
    std::string path;
    std::string unmatched_template;
  };

  void add_file(std::string path, std::uintmax_t size);
  void submit_batch();
  void report_file(const std::string& path, bool submitted, const char* reason);
  void remove_file(const std::string& path);

  std::uint32_t queue_id_;
  bool verbose_;
  bool delete_files_;
  bool all_succeeded_ = true;
  std::vector<Waiting> waiting_;
  std::size_t waiting_files_ = 0;
  std::uintmax_t waiting_bytes_ = 0;
  std::uint32_t last_job_id_ = 0;  // so that the next batch's jobs come after it
};

}  // namespace pushjob
