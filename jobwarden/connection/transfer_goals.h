#pragma once
// Goals that move bytes: a text, a print file, or a print file followed by a text. A file
// goes to a real socket straight from the file (the kernel copies it from its page cache);
// otherwise it is sent in blocks, the next one read only once the socket took the last, so a
// job of any size is sent with constant memory either way.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "jobwarden/connection/goal.h"
#include "jobwarden/connection/goal_reports.h"
#include "jobwarden/printfile/print_file.h"

namespace jobwarden {

// The generic send: offers SendData/SendLength to the stream until nothing is left.
class CTransferGoal : public CGoal {
 public:
  GoalResult SendStep(CGoalStream& stream) override;

 protected:
  // The next bytes to send, or nullptr when there is nothing (more) to send.
  virtual const char* SendData() { return nullptr; }
  // Bytes ready at SendData() (may read them first).
  virtual std::size_t SendLength() { return 0; }
  // n bytes were sent; 0: the transfer is over.
  virtual void SendConsumed(std::size_t) {}
  // Set when the source could not deliver what it promised; the step then fails.
  bool source_failed_ = false;
};

// A copy of a text, sent once.
class TextSource {
 public:
  explicit TextSource(std::string text) : text_(std::move(text)) {}
  const char* data() const { return text_.data() + position_; }
  std::size_t length() const { return text_.size() - position_; }
  void consumed(std::size_t n) { position_ += n; }
  void rewind() { position_ = 0; }
  [[nodiscard]] bool sent() const { return position_ >= text_.size(); }
  const std::string& text() const { return text_; }

 private:
  std::string text_;
  std::size_t position_ = 0;
};

// The session's open print file (not owned), read block by block. It sends exactly the
// length that was announced to the peer: a file that ends early or grows meanwhile fails the
// transfer (Warning 201 with its path), so no partial or mismatched job is acknowledged.
class FileSource {
 public:
  // One block in memory per session, large enough that a big job goes out at the speed of
  // the loopback rather than of one read and one send per few kilobytes.
  static constexpr std::size_t kBlock = 1 << 18;

  // `direct`: the file may go straight to a socket that can take it so.
  FileSource(PrintFile* file, std::uint64_t announced, const GoalReports* reports, bool direct = true)
      : file_(file), remaining_(announced), reports_(reports), direct_allowed_(direct) {}
  // True when this source sends straight from the file to `stream` (decided before its first
  // byte, then kept).
  [[nodiscard]] bool sends_directly(const CGoalStream& stream);
  // Sends what the stream takes straight from the file: Done once every announced byte is out
  // and the file ends there, Wait when the socket is full, Failed (`failed` set when the file
  // misbehaved). `wrote` is set when any byte went out.
  GoalResult send_direct(CGoalStream& stream, bool& failed, bool& wrote);
  const char* data();
  // Reads the next block when the last one was sent; sets `failed` when the file misbehaves.
  std::size_t length(bool& failed);
  void consumed(std::size_t n);

 private:
  [[nodiscard]] bool refill(bool& failed);
  void report_changed();

  [[nodiscard]] bool ends_at(std::uint64_t offset);
  std::size_t unsent() const;

  PrintFile* file_;
  std::uint64_t remaining_;  // bytes still to read from the file
  const GoalReports* reports_;
  bool direct_allowed_;
  bool direct_ = false;
  std::uint64_t offset_ = 0;  // where a direct send goes on
  std::unique_ptr<std::array<char, kBlock>> buffer_;
  std::size_t position_ = 0;
  std::size_t fill_ = 0;
};

class CTextSendGoal : public CTransferGoal {
 public:
  explicit CTextSendGoal(std::string text) : text_(std::move(text)) {}

 protected:
  const char* SendData() override { return text_.data(); }
  std::size_t SendLength() override { return text_.length(); }
  void SendConsumed(std::size_t n) override { text_.consumed(n); }
  TextSource text_;
};

class CFileSendGoal final : public CTransferGoal {
 public:
  CFileSendGoal(PrintFile& file, std::uint64_t length, const GoalReports& reports, bool direct = true)
      : file_(&file, length, &reports, direct) {}
  GoalResult SendStep(CGoalStream& stream) override;

 protected:
  const char* SendData() override { return file_.data(); }
  std::size_t SendLength() override;
  void SendConsumed(std::size_t n) override { file_.consumed(n); }

 private:
  FileSource file_;
};

// The print file (when there is one), then a text.
class CFileThenText : public CTransferGoal {
 public:
  CFileThenText(std::optional<FileSource> file, std::string text) : file_(std::move(file)), text_(std::move(text)) {}
  GoalResult SendStep(CGoalStream& stream) override;

 protected:
  const char* SendData() override;
  std::size_t SendLength() override;
  void SendConsumed(std::size_t n) override;
  [[nodiscard]] bool file_has_bytes();

  std::optional<FileSource> file_;
  TextSource text_;
};

}  // namespace jobwarden
