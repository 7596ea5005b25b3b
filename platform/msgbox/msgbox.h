#pragma once
// Message boxes. A program chooses a provider at start: a dialog in desktop programs, lines on
// stderr ("ERROR: ..." and the like) where no desktop exists, and a recording sink in tests.
// Library code only ever calls show(), so no hidden modal box can block a thread.

#include <memory>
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
};

class Provider {
 public:
  virtual ~Provider() = default;
  virtual Answer show(const Box& box) = 0;
};

// Writes "ERROR: caption: text" (WARNING:, INFO:) on stderr and answers the first button.
class StderrProvider final : public Provider {
 public:
  Answer show(const Box& box) override;
};

// Keeps every box for tests and answers with a preset answer.
class RecordingProvider final : public Provider {
 public:
  explicit RecordingProvider(Answer answer = Answer::Ok) : answer_(answer) {}
  Answer show(const Box& box) override;
  const std::vector<Box>& boxes() const { return boxes_; }
  void clear() { boxes_.clear(); }

 private:
  Answer answer_;
  std::vector<Box> boxes_;
};

// The process's provider: stderr until a program installs another one. Returns the old one.
std::shared_ptr<Provider> set_provider(std::shared_ptr<Provider> provider);
Answer show(const Box& box);

}  // namespace platform::msgbox
