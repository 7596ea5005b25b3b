// The process's one provider (the program picks it at start).

#include "platform/msgbox/msgbox.h"

namespace platform::msgbox {
namespace {

struct Current {
  std::mutex mutex;
  std::shared_ptr<Provider> provider = std::make_shared<StderrProvider>();
};

Current& current() {
  static Current instance;
  return instance;
}

}  // namespace

std::shared_ptr<Provider> set_provider(std::shared_ptr<Provider> provider) {
  if (!provider) provider = std::make_shared<StderrProvider>();
  Current& c = current();
  std::lock_guard lock(c.mutex);
  c.provider.swap(provider);
  return provider;
}

Answer show(const Box& box) {
  std::shared_ptr<Provider> provider;
  {
    Current& c = current();
    std::lock_guard lock(c.mutex);
    provider = c.provider;
  }
  // Shown outside the lock: a dialog may wait for the user while others show boxes too.
  return provider->show(box);
}

}  // namespace platform::msgbox
