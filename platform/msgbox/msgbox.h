#pragma once
// Message boxes. A program chooses a provider at start: a dialog in desktop programs, lines on
// stderr ("ERROR: ..." and the like) where no desktop exists, and a recording sink in tests.
// Library code only ever calls show(), so no hidden modal box can block a thread.

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform::msgbox {

enum class Icon { None, Error, Warning, Information, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class Answer { Ok = 1, Cancel = 2, Retry = 4, Yes = 6, No = 7 };

struct Box {
  std::string caption;
  std::string text;
  Icon icon = Icon::None;
  Buttons buttons = Buttons::Ok;
  bool operator==(const Box&) const = default;
};

class Provider {
 public:
  virtual ~Provider() = default;
  virtual Answer show(const Box& box) = 0;
};

// The answer of a box's first button: Ok, Yes or Retry.
Answer first_button(Buttons buttons);

// The one line a box becomes where no one can click: "ERROR: caption: text" for the error
// icon, "WARNING: ..." for the warning icon, "INFO: ..." for every other; without a caption
// "ERROR: text". Line breaks of the text become blanks, so a box is always one line (a CUPS
// backend's stderr is read line by line, each line by its prefix).
std::string line_of(const Box& box);

// Writes line_of(box) and a line feed to a descriptor (stderr unless told) in one write, and
// answers the first button.
class StderrProvider final : public Provider {
 public:
  StderrProvider() = default;
  explicit StderrProvider(int fd) : fd_(fd) {}
  Answer show(const Box& box) override;

 private:
  int fd_ = 2;
};

// Keeps every box for tests and answers with a preset answer. Safe to use from many threads.
class RecordingProvider final : public Provider {
 public:
  explicit RecordingProvider(Answer answer = Answer::Ok) : answer_(answer) {}
  Answer show(const Box& box) override;
  std::vector<Box> boxes() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  Answer answer_;
  std::vector<Box> boxes_;
};

// The process's provider: stderr until a program installs another one; nullptr goes back to
// stderr. Returns the old one. Both may be called from any thread; a box being shown keeps
// its provider alive until it is closed.
std::shared_ptr<Provider> set_provider(std::shared_ptr<Provider> provider);
Answer show(const Box& box);

}  // namespace platform::msgbox
