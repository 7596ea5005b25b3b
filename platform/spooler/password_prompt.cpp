#include "platform/spooler/password_prompt.h"

#include <cups/cups.h>

namespace platform::spooler {
namespace {

// libcups keeps the callback per thread and reads the answer before the next call.
thread_local PasswordPrompt current_prompt;
thread_local std::string last_answer;

const char* answer(const char* prompt, http_t*, const char*, const char*, void*) {
  if (!current_prompt) return nullptr;
  std::optional<std::string> password = current_prompt(prompt ? prompt : "");
  if (!password) return nullptr;
  last_answer = std::move(*password);
  return last_answer.c_str();
}

const char* ask_nobody(const char*, http_t*, const char*, const char*, void*) { return nullptr; }

}  // namespace

void set_password_prompt(PasswordPrompt prompt) {
  current_prompt = std::move(prompt);
  cupsSetPasswordCB2(current_prompt ? answer : ask_nobody, nullptr);
}

}  // namespace platform::spooler
