/*
 * Turns a job's name and completion status into the texts of the properties dialog's general page.
 */
#include "deskpane/job_properties/general_page.h"

#include "spoolcore/spoolcore.h"

namespace deskpane {
namespace {

constexpr std::size_t kLongestShown = 44;
constexpr std::size_t kHead = 4;

const char* state_word(std::uint32_t state) {
  switch (state) {
    case QSA_JOB_STARTED: return "Started";
    case QSA_JOB_QUEUED: return "Queued";
    case QSA_JOB_PRINTING: return "Printing";
    case QSA_JOB_PRINTED: return "Printed";
    case QSA_JOB_FAILED: return "Failed";
    case QSA_JOB_CANCELLED: return "Cancelled";
    // Any state value not listed above reads "Submitted".
    default: return "Submitted";
  }
}

}  // namespace

std::string shown_job_name(std::string_view name) {
  if (name.size() <= kLongestShown) return std::string(name);
  // Example: a 60-character name gives its first 4, then "...", then its last 44, which is 51
  // characters in all.
  return std::string(name.substr(0, kHead)) + "..." + std::string(name.substr(name.size() - kLongestShown));
}

std::string job_state_text(std::uint32_t completion_status) {
  // Only the state bits choose the word; the warnings flag is tested on the whole status.
  std::string text = state_word(completion_status & QSA_JOB_STATE_MASK);
  if (completion_status & QSA_JOB_WARNINGS) text += " (Has Warnings)";
  return text;
}

}  // namespace deskpane
