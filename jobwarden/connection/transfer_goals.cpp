/*
 * Sends a text, a print file or a file then a text, through CGoalStream writes. CTransferGoal's
 * loop asks a subclass for data and length and reports how much was consumed. FileSource either
 * hands the file to WriteFile directly or reads it in kBlock buffers. Either way it checks that
 * the file holds exactly the announced length. A file that misbehaves sets source_failed_, which
 * turns the step into Failed.
 */
#include "jobwarden/connection/transfer_goals.h"

#include <algorithm>
#include <limits>

#include "common/status_messages.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

GoalResult CTransferGoal::SendStep(CGoalStream& stream) {
  // The result stays Idle until a byte is written in this call, then becomes Done.
  GoalResult result = GoalResult::Idle;
  const char* data = SendData();
  if (!data) return source_failed_ ? GoalResult::Failed : GoalResult::Idle;
  for (;;) {
    const std::size_t length = SendLength();
    // SendLength may read the file and set source_failed_, so the check comes after it.
    if (source_failed_) return GoalResult::Failed;
    if (length == 0) {
      // Nothing is left: SendConsumed(0) ends the transfer, and the result is Idle unless this
      // call wrote bytes.
      SendConsumed(0);
      return result;
    }
    const int written = stream.Write(data, length);
    if (written == 0) return GoalResult::Wait;
    if (written < 0) return GoalResult::Failed;
    SendConsumed(static_cast<std::size_t>(written));
    result = GoalResult::Done;
    data = SendData();
    if (!data) return source_failed_ ? GoalResult::Failed : GoalResult::Done;
  }
}

bool FileSource::sends_directly(const CGoalStream& stream) {
  // Once direct, the choice is kept. Reading into a buffer, no file, no file support or a bad
  // descriptor keep the buffered path.
  if (direct_ || !direct_allowed_ || !file_ || buffer_ || !stream.sends_files() || file_->descriptor() < 0)
    return direct_;
  // A file position that cannot be read leaves the source buffered; otherwise direct sends go on
  // from that position.
  if (const auto at = file_->position()) {
    offset_ = *at;
    direct_ = true;
  }
  return direct_;
}

GoalResult FileSource::send_direct(CGoalStream& stream, bool& failed, bool& wrote) {
  auto changed = [&] {
    report_changed();
    failed = true;
    file_ = nullptr;
    return GoalResult::Failed;
  };
  while (file_ && remaining_ > 0) {
    const int sent = stream.WriteFile(file_->descriptor(), offset_, unsent());
    if (sent == 0) return GoalResult::Wait;
    // The file ended before the announced length.
    if (sent == CGoalStream::kFileEnded) return changed();
    if (sent < 0) return GoalResult::Failed;
    remaining_ -= static_cast<std::uint64_t>(sent);
    wrote = true;
  }
  // Everything announced went out: the file must end there too.
  if (file_ && !ends_at(offset_)) return changed();
  file_ = nullptr;
  return GoalResult::Done;
}

bool FileSource::ends_at(std::uint64_t offset) {
  char probe;
  const std::optional<std::size_t> more = file_->read_at(&probe, 1, offset);
  return more && *more == 0;
}

std::size_t FileSource::unsent() const {
  // Clamped so a 64-bit count fits a 32-bit size_t.
  return static_cast<std::size_t>(std::min<std::uint64_t>(remaining_, std::numeric_limits<std::size_t>::max()));
}

const char* FileSource::data() {
  // Once a block is fully sent, the reset makes length() read the next one.
  if (position_ == fill_) position_ = fill_ = 0;
  if (buffer_) return buffer_->data() + position_;
  if (!file_) return nullptr;
  // Only the first call allocates; the block is filled by length().
  buffer_ = std::make_unique<std::array<char, kBlock>>();
  return buffer_->data();
}

std::size_t FileSource::length(bool& failed) {
  // Sent straight from the file, or nothing read yet: what was announced is still to go.
  if (direct_ || (direct_allowed_ && file_ && !buffer_)) return file_ ? unsent() : 0;
  // An example with 300000 bytes announced: the first refill reads 262144 bytes and the second
  // reads 37856.
  if (file_ && position_ == fill_ && !refill(failed)) return 0;
  return fill_ - position_;
}

bool FileSource::refill(bool& failed) {
  position_ = fill_ = 0;
  if (!buffer_) buffer_ = std::make_unique<std::array<char, kBlock>>();
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, remaining_));
  std::optional<std::size_t> got = want ? file_->read(buffer_->data(), want) : std::size_t{0};
  // A short read means the file is shorter than announced.
  if (!got || *got < want) {
    report_changed();
    failed = true;
    file_ = nullptr;
    return false;
  }
  fill_ = *got;
  remaining_ -= fill_;
  if (remaining_ == 0) {
    // Everything announced was read: the file must end here too.
    char probe;
    std::optional<std::size_t> more = file_->read(&probe, 1);
    if (!more || *more != 0) {
      report_changed();
      failed = true;
      file_ = nullptr;
      return false;
    }
    // The file is finished; the block still held drains, then length() returns 0.
    file_ = nullptr;
  }
  return true;
}

void FileSource::report_changed() {
  // Nothing is reported once file_ is null, so each failure path reports before clearing it.
  if (reports_ && file_) reports_->report(StatusCategory::Warning, msg::kPrintFileMissing, file_->path());
}

void FileSource::consumed(std::size_t n) {
  if (n > 0) {
    position_ += n;
  } else {
    // 0 ends the transfer and frees the block.
    buffer_.reset();
    position_ = fill_ = 0;
  }
}

GoalResult CFileSendGoal::SendStep(CGoalStream& stream) {
  if (!file_.sends_directly(stream)) return CTransferGoal::SendStep(stream);
  bool wrote = false;
  const GoalResult result = file_.send_direct(stream, source_failed_, wrote);
  // A file sent in an earlier call leaves nothing to do in this direction.
  return result == GoalResult::Done && !wrote ? GoalResult::Idle : result;
}

std::size_t CFileSendGoal::SendLength() { return file_.length(source_failed_); }

GoalResult CFileThenText::SendStep(CGoalStream& stream) {
  // Without a file, or for a buffered one, the generic loop sends the file blocks and then the
  // text.
  if (!file_ || !file_->sends_directly(stream)) return CTransferGoal::SendStep(stream);
  bool wrote = false;
  const GoalResult result = file_->send_direct(stream, source_failed_, wrote);
  if (result != GoalResult::Done) return result;
  file_.reset();
  const GoalResult text = CTransferGoal::SendStep(stream);
  // A file written in this call counts as Done even when the text had nothing to add.
  return wrote && text == GoalResult::Idle ? GoalResult::Done : text;
}

bool CFileThenText::file_has_bytes() { return file_ && file_->length(source_failed_) > 0; }

const char* CFileThenText::SendData() {
  if (file_) {
    const char* data = file_->data();
    // data() is asked again because file_has_bytes may have refilled the block and moved
    // position_.
    if (data && file_has_bytes()) return file_->data();
    // A failed file stops the step; the text is not sent after it.
    if (source_failed_) return nullptr;
    file_.reset();
  }
  return text_.data();
}

std::size_t CFileThenText::SendLength() {
  if (file_has_bytes()) return file_->length(source_failed_);
  if (source_failed_) return 0;
  file_.reset();
  return text_.length();
}

void CFileThenText::SendConsumed(std::size_t n) {
  // 0 ends the file and the text together.
  if (n == 0) {
    file_.reset();
    text_.consumed(0);
    return;
  }
  if (file_) {
    file_->consumed(n);
    return;
  }
  text_.consumed(n);
}

}  // namespace jobwarden
