// The program's message box provider, lent to the library.

#include "spoolcore/private/box_provider.h"

#include <memory>

namespace {

using platform::msgbox::Answer;
using platform::msgbox::Box;
using platform::msgbox::Provider;

// Forwards to the program's provider, which the program keeps alive while it is lent.
class LentProvider final : public Provider {
 public:
  explicit LentProvider(Provider& provider) : provider_(provider) {}
  Answer show(const Box& box) override { return provider_.show(box); }

 private:
  Provider& provider_;
};

}  // namespace

extern "C" SPOOLCORE_API void qsaSetBoxProvider(Provider* provider) {
  platform::msgbox::set_provider(provider ? std::make_shared<LentProvider>(*provider) : nullptr);
}
