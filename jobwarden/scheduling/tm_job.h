#pragma once
// A pending job as the task manager holds it: built from its record, with one binding per
// destination of its queue, in the queue's order.

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "jobwarden/library_thread/job_store.h"
#include "jobwarden/scheduling/tm_binding.h"
#include "jobwarden/status/status_source.h"
#include "spoolcore/spoolcore_types.h"  // QSA_DEST_*: how a queue sends its jobs

namespace jobwarden {

class CTmJob final : public CStatusSource {
 public:
  explicit CTmJob(const TmJobData& record);

  // The first binding (which also becomes the cursor), or nullptr.
  const CStatusSource* Owner() const override;
  std::string HostText() const override { return submitting_host_; }

  CTmBinding& add_binding(CTmHost& host, const TmDestData& destination);
  // The binding becomes the job's first.
  void move_to_front(CTmBinding& binding);
  // Destroys the binding (the caller has taken it off its host's queue).
  void remove_binding(CTmBinding& binding);
  CTmBinding* FirstBinding() const;
  CTmBinding* NextBinding() const;
  void clear_cursor() const { cursor_ = bindings_.end(); }
  const std::list<std::unique_ptr<CTmBinding>>& bindings() const { return bindings_; }
  [[nodiscard]] bool has_bindings() const { return !bindings_.empty(); }

  // The binding whose host is available first by the time the job is due; ties keep the
  // queue's order.
  CTmBinding& SelectHost(class StatusReporter& reporter) const;

  void SetDynamicDestination(std::string text) { dynamic_destination_ = std::move(text); }
  void set_dynamic_attributes(std::string text) { dynamic_attributes_ = std::move(text); }

  std::uint32_t id() const { return id_; }
  std::uint32_t queue_id() const { return queue_id_; }
  std::int64_t print_time() const { return print_time_; }
  const std::string& user_name() const { return user_name_; }
  const std::string& submitting_host() const { return submitting_host_; }
  void set_submitting_host(std::string host) { submitting_host_ = std::move(host); }
  const std::string& document_name() const { return document_name_; }
  const std::string& print_file() const { return print_file_; }
  const std::string& control_file() const { return control_file_; }
  std::uint32_t destination_type() const { return destination_type_; }
  std::uint32_t print_options() const { return print_options_; }
  std::uint32_t copy_count() const { return copy_count_; }
  [[nodiscard]] bool dynamic() const { return dynamic_; }
  void set_dynamic(bool dynamic) { dynamic_ = dynamic; }
  const std::string& dynamic_destination() const { return dynamic_destination_; }
  const std::string& dynamic_attributes() const { return dynamic_attributes_; }
  // Read with the job's record; nothing when it has to be asked.
  [[nodiscard]] std::optional<std::uint32_t> transformation_count() const { return transformation_count_; }

  std::uint32_t final_code() const { return final_code_; }
  void set_final_code(std::uint32_t code) { final_code_ = code; }

  // An abort or cancel was asked for: the job is never sent to another destination.
  [[nodiscard]] bool stop_requested() const { return stop_requested_; }
  void request_stop() { stop_requested_ = true; }
  // A server refused the job, perhaps for the names it was sent under: true while it may be sent
  // again under new ones (at most kMostRenamings times in a run); a server that refuses it
  // for another reason ends it soon all the same.
  [[nodiscard]] bool take_renaming() {
    if (renamings_ >= kMostRenamings) return false;
    ++renamings_;
    return true;
  }
  static constexpr int kMostRenamings = 3;

  // How the destinations of an all-destinations job ended, for its final code.
  enum class Outcome { Delivered, Cancelled, Failed };
  void note_outcome(Outcome outcome);
  // The progress code reported at release: for an all-destinations job, Succeeded when one
  // destination printed it, Cancelled when it was cancelled, else Failed.
  std::uint32_t release_code() const;

 private:
  std::uint32_t id_;
  std::uint32_t queue_id_;
  std::int64_t print_time_;
  std::string user_name_;
  std::string submitting_host_;
  std::string document_name_;
  std::string print_file_;
  std::string control_file_;
  std::uint32_t destination_type_;
  std::uint32_t print_options_;
  std::uint32_t copy_count_;
  bool dynamic_;
  std::string dynamic_destination_;
  std::string dynamic_attributes_;
  std::optional<std::uint32_t> transformation_count_;
  std::uint32_t final_code_;
  bool stop_requested_ = false;
  int renamings_ = 0;
  bool delivered_ = false;
  bool cancelled_ = false;
  bool failed_ = false;
  std::list<std::unique_ptr<CTmBinding>> bindings_;
  mutable std::list<std::unique_ptr<CTmBinding>>::const_iterator cursor_;
};

}  // namespace jobwarden
