/*
 * Checks the stderr provider's lines and answers, read back through a pipe, and the process-wide
 * provider switch with a recording sink, used from one thread and from four.
 */
#include "platform/msgbox/msgbox.h"

#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace platform::msgbox {
namespace {

// What a StderrProvider writes for each box, read back through a pipe.
std::string written_for(const std::vector<Box>& boxes, std::vector<Answer>* answers = nullptr) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return "pipe failed";
  StderrProvider provider(fds[1]);
  for (const auto& box : boxes) {
    Answer answer = provider.show(box);
    if (answers) answers->push_back(answer);
  }
  ::close(fds[1]);
  // The write end was closed first, so read returns 0 after the data instead of blocking.
  std::string out;
  char buffer[1024];
  ssize_t n;
  while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, n);
  ::close(fds[0]);
  return out;
}

TEST(StderrProvider, OneLinePerBoxWithItsPrefix) {
  std::vector<Answer> answers;
  // "\r\n" becomes two blanks ("first line  second line"). The last caption's "ERROR: forged"
  // stays inside its single WARNING line, so no reader sees a forged second line.
  auto out = written_for(
      {
          {"Pellanor", "This port is not properly mapped.", Icon::Error, Buttons::Ok},
          {"Monitor Install", "Careful", Icon::Warning, Buttons::YesNo},
          {"Note", "first line\r\nsecond line", Icon::Information, Buttons::RetryCancel},
          {"", "no caption", Icon::None, Buttons::YesNoCancel},
          {"Ask", "sure?", Icon::Question, Buttons::OkCancel},
          {"Port\nERROR: forged", "text", Icon::Warning, Buttons::Ok},
      },
      &answers);
  EXPECT_EQ(out,
            "ERROR: Pellanor: This port is not properly mapped.\n"
            "WARNING: Monitor Install: Careful\n"
            "INFO: Note: first line  second line\n"
            "INFO: no caption\n"
            "INFO: Ask: sure?\n"
            "WARNING: Port ERROR: forged: text\n");
  // Each answer is the first button: YesNo and YesNoCancel give Yes, RetryCancel gives Retry, and
  // Ok and OkCancel give Ok.
  EXPECT_EQ(answers,
            (std::vector<Answer>{Answer::Ok, Answer::Yes, Answer::Retry, Answer::Yes, Answer::Ok, Answer::Ok}));
}

TEST(Provider, RecordingSinkSeesEveryBoxFromEveryThread) {
  auto sink = std::make_shared<RecordingProvider>(Answer::No);
  // The previous provider is kept so it can be put back at the end for later tests.
  auto old = set_provider(sink);
  Box box{"Spoolcore()", "SPOOLCORE::CreateProcess Error: No such file or directory", Icon::None, Buttons::Ok};
  EXPECT_EQ(show(box), Answer::No);
  ASSERT_EQ(sink->boxes().size(), 1u);
  EXPECT_EQ(sink->boxes()[0], box);

  sink->clear();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < 100; ++i) show({"c", "t", Icon::Error, Buttons::Ok});
    });
  for (auto& thread : threads) thread.join();
  // 4 threads of 100 boxes each make 400; a push_back lost to concurrent show calls would leave
  // fewer.
  EXPECT_EQ(sink->boxes().size(), 400u);

  // Putting the old provider back returns the one installed here, proving no other provider took
  // its place.
  EXPECT_EQ(set_provider(old), sink);
}

TEST(Provider, NoProviderMeansStderr) {
  auto sink = std::make_shared<RecordingProvider>();
  auto old = set_provider(sink);
  // nullptr installs a fresh StderrProvider, so the answer is RetryCancel's first button, Retry,
  // and the sink sees nothing.
  set_provider(nullptr);
  EXPECT_EQ(show({"c", "to stderr", Icon::Information, Buttons::RetryCancel}), Answer::Retry);
  EXPECT_TRUE(sink->boxes().empty());
  set_provider(old);
}

}  // namespace
}  // namespace platform::msgbox
