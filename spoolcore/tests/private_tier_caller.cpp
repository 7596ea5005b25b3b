// A program of ours as it links the library: libspoolcore.so plus the private header tier,
// nothing of the library's objects. It reads a lent queue and writes and reads an SLP pick.
// Exit code 0 when all holds.

#include <cstdio>
#include <string>

#include "platform/registry/registry.h"
#include "spoolcore/private/slp_pick.h"
#include "spoolcore/private/store_keys.h"
#include "spoolcore/spoolcore.h"
#include "spoolcore/store/lent_objects.h"

namespace {

int failures = 0;

void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "failed: %s\n", what);
  ++failures;
}

}  // namespace

int main() {
  namespace reg = platform::registry;
  namespace keys = spoolcore::store_keys;
  check(qsaInitialize(QSA_API_VERSION) == ResultCode::Success, "initialize");

  const QueueRecord queue{0x77, "Lent", 2, QSA_DEST_IN_TURN, 0, 0, 0, 1, "", "00000001", "AN_x=1"};
  check(qsaModQueue(0, &queue, ModOperation::Add) == ResultCode::Success, "add queue");
  auto* lent = static_cast<const spoolcore::RegQueue*>(qsaFindObject(ObjectKind::Queue, 0x77));
  check(lent && lent->name() == "Lent" && lent->copy_count() == 2 && lent->destinations() == "00000001", "lent queue");

  reg::RegKey job;
  check(reg::create_key(reg::RootKey::CurrentUser, keys::object_path(keys::kJobs, 0x5000), job) == reg::Status::Ok,
        "job key");
  check(spoolcore::slp_pick::write(0x5000, {spoolcore::slp_pick::kPicked, "host : lp"}) == reg::Status::Ok,
        "write pick");
  char text[32] = {};
  check(qsaGetJobDynamic(0x5000, text, sizeof text) == 9 && std::string(text) == "host : lp", "library reads it");
  auto pick = spoolcore::slp_pick::read(0x5000);
  check(pick && pick->outcome == spoolcore::slp_pick::kPicked && pick->destination == "host : lp", "read pick");

  qsaDeInitialize();
  return failures == 0 ? 0 : 1;
}
