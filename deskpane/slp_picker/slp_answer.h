#pragma once
// The picker's side of an SLP pick in the job's key, and its message to the task manager.
// The job's key is never created here: a job deleted while its picker was open gets the
// cancel answer, and the task manager goes on.

#include <cstdint>
#include <optional>
#include <string>

#include "spoolcore/private/slp_pick.h"

namespace deskpane {

using spoolcore::slp_pick::TM_SLP_SELECTION;
inline constexpr std::uint64_t kSlpPicked = spoolcore::slp_pick::kAnswerPicked;
inline constexpr std::uint64_t kSlpCancelled = spoolcore::slp_pick::kAnswerCancelled;

struct SlpJobTexts {
  std::string candidates;  // DynaDest as the task manager stored it
  std::string attributes;  // DynaDestAttrs
};

// Nothing when the job's key does not exist (the job is gone).
[[nodiscard]] std::optional<SlpJobTexts> read_slp_texts(std::uint32_t job);

// Writes the pick (a selection) or the cancel (none) and posts TM_SLP_SELECTION to the task
// manager's thread. A pick for a job that is gone is posted as a cancel. False when the post
// failed.
[[nodiscard]] bool answer_slp_pick(std::uint32_t job, std::uint32_t thread,
                                   const std::optional<std::string>& selection);

}  // namespace deskpane
