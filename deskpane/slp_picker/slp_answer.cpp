/*
 * Reads the candidate and attribute texts from the job's key and sends the picker's answer back.
 * The answer is first written to the job's key through slp_pick. It is then announced with
 * TM_SLP_SELECTION, posted to the task manager's thread with the outcome and the job number.
 */
#include "deskpane/slp_picker/slp_answer.h"

#include "platform/ipc/message_queue.h"
#include "platform/registry/registry.h"
#include "spoolcore/private/slp_pick.h"
#include "spoolcore/private/store_keys.h"

namespace deskpane {

namespace reg = platform::registry;
namespace keys = spoolcore::store_keys;

std::optional<SlpJobTexts> read_slp_texts(std::uint32_t job) {
  reg::RegKey key;
  // Opened read-only, so a job whose key is gone is never created again here.
  if (reg::open_key(reg::RootKey::CurrentUser, keys::object_path(keys::kJobs, job), reg::Access::Read, key) !=
      reg::Status::Ok)
    return std::nullopt;
  SlpJobTexts texts;
  // A missing or unreadable value reads as an empty text, which lists no candidates.
  if (key.get_string(keys::kDynaDest, texts.candidates) != reg::Status::Ok) texts.candidates.clear();
  if (key.get_string(keys::kDynaDestAttrs, texts.attributes) != reg::Status::Ok) texts.attributes.clear();
  return texts;
}

bool answer_slp_pick(std::uint32_t job, std::uint32_t thread, const std::optional<std::string>& selection) {
  namespace pick = spoolcore::slp_pick;
  const pick::Pick answer = selection ? pick::Pick{pick::kPicked, *selection} : pick::Pick{pick::kCancelled, ""};
  const bool written = pick::write(job, answer) == reg::Status::Ok;
  // The outcome is Picked only when there is a selection and it was written; a failed write, e.g.
  // for a deleted job, is announced as a cancel. The result of writing a cancel does not change
  // the outcome.
  const std::uint64_t outcome = selection && written ? kSlpPicked : kSlpCancelled;
  return !platform::ipc::post_thread_message(static_cast<pid_t>(thread), TM_SLP_SELECTION, outcome, job);
}

}  // namespace deskpane
