// New identifiers and the objects that qsaFindObject lends.

#include <set>
#include <thread>

#include "platform/clock/clock.h"
#include "spoolcore/frame/process_state.h"
#include "spoolcore/private/store_keys.h"
#include "spoolcore/store/lent_objects.h"
#include "spoolcore/store/object_ident.h"
#include "spoolcore/store/object_store.h"
#include "spoolcore/store/reg_destination.h"
#include "spoolcore/store/reg_object_store.h"
#include "spoolcore/store/reg_protocol.h"
#include "spoolcore/store/reg_queue.h"
#include "spoolcore/tests/spoolcore_fixture.h"

namespace spoolcore::testing {
namespace {

// Each call to next returns the following step of the sequence, so a fresh IdentSteps always
// yields 41, then 18467, then 6334.
TEST(IdentSteps, FollowTheUsualGeneratorFromOne) {
  IdentSteps steps;
  EXPECT_EQ(steps.next(), 41u);
  EXPECT_EQ(steps.next(), 18467u);
  EXPECT_EQ(steps.next(), 6334u);
}

// Candidates build up by adding each step to the previous candidate, with 32-bit wraparound, and
// zero, all-ones and taken values are passed over.
TEST(NextFreeIdent, SkipsZeroAllOnesAndTakenCandidates) {
  const auto none_taken = [](uint32_t) { return false; };
  {
    IdentSteps steps;  // first step 41 wraps onto 0
    // 0 - 41 plus 41 wraps to 0, which is skipped; adding the next step, 18467, gives the result.
    EXPECT_EQ(next_free_ident(0u - 41u, steps, none_taken), 18467u);
  }
  {
    IdentSteps steps;  // first step lands on 0xFFFFFFFF
    // Adding 41 lands on 0xFFFFFFFF, which is skipped; 0xFFFFFFFF + 18467 wraps to 18466.
    EXPECT_EQ(next_free_ident(0xFFFFFFFFu - 41u, steps, none_taken), 18466u);
  }
  {
    IdentSteps steps;
    // Both of the first two candidates, 1041 and 19508, are taken, so the third step, 6334, is
    // added to give the answer.
    std::set<uint32_t> taken{1000u + 41u, 1000u + 41u + 18467u};
    EXPECT_EQ(next_free_ident(1000u, steps, [&](uint32_t id) { return taken.count(id) > 0; }),
              1000u + 41u + 18467u + 6334u);
  }
}

TEST(KeyNames, AreEightUpperCaseDigits) {
  EXPECT_EQ(key_name_of_ident(0x1a), "0000001A");
  EXPECT_EQ(key_name_of_ident(0x80000001), "80000001");
  // Nine hex digits do not fit in 32 bits and yield all-ones, while the empty name yields 0.
  EXPECT_EQ(ident_of_key_name("123456789"), 0xFFFFFFFFu);  // too large for 32 bits
  EXPECT_EQ(ident_of_key_name(""), 0u);
}

TEST_F(SpoolcoreTest, NewIdentsOnlyForTheFourEditableKinds) {
  // Kinds 0, 1, 3 and 4 get an identifier; every other kind tried, including all-ones, gets
  // BadKind and leaves the caller's value untouched.
  for (uint32_t kind : {0u, 1u, 3u, 4u}) {
    uint32_t id = 0;
    ASSERT_EQ(qsaGetNewIdent(static_cast<ObjectKind>(kind), &id), ResultCode::Success) << kind;
    EXPECT_NE(id, 0u);
    EXPECT_NE(id, 0xFFFFFFFFu);
  }
  for (uint32_t kind : {2u, 5u, 6u, 7u, 0xFFFFFFFFu}) {
    uint32_t id = 0xDEADBEEF;
    EXPECT_EQ(qsaGetNewIdent(static_cast<ObjectKind>(kind), &id), ResultCode::BadKind) << kind;
    EXPECT_EQ(id, 0xDEADBEEF);
  }
}

TEST_F(SpoolcoreTest, NewIdentIsNeverAnExistingKey) {
  // A fresh thread's steps are known: with the clock held still, take the first candidates.
  const uint32_t now = 0x60000000u;
  platform::clock::ManualClock clock(now);
  platform::clock::install_clock(&clock);
  // The work runs on a new thread so the steps start at 41. The three keys placed there make the
  // first three candidates taken, so the id must be the fourth, now + 41 + 18467 + 6334 + 26500.
  std::thread([&] {
    IdentSteps preview;
    uint32_t candidate = now;
    for (int i = 0; i < 3; ++i) {
      candidate += preview.next();
      user_key("Hosts\\" + key_name_of_ident(candidate));
    }
    uint32_t id = 0;
    ASSERT_EQ(qsaGetNewIdent(ObjectKind::Host, &id), ResultCode::Success);
    EXPECT_EQ(id, now + 41u + 18467u + 6334u + 26500u);
    EXPECT_FALSE(user_key_exists("Hosts\\" + key_name_of_ident(id)));
  }).join();
  // Takes the manual clock out again so later tests see the normal clock.
  platform::clock::install_clock(nullptr);
}

TEST_F(SpoolcoreTest, FindObjectLendsQueuesDestinationsHostsAndProtocols) {
  user_key("Queues\\00000001").set_string("", "Office");
  reg::RegKey dest = user_key("Destinations\\00000002");
  dest.set_dword("Host", 0x33);
  user_key("Hosts\\00000003").set_string("Address", "10.0.0.3");
  user_key("FileAssociations\\00000004").set_string("Pattern", "*");
  // The protocol lives under the machine root, while the other objects live under the user root.
  machine_key("Protocols\\00000002").set_dword("Port", 9100);

  auto* queue = static_cast<const RegObject*>(qsaFindObject(ObjectKind::Queue, 1));
  ASSERT_NE(queue, nullptr);
  EXPECT_EQ(queue->kind(), ObjectKind::Queue);
  EXPECT_EQ(static_cast<const RegQueue*>(queue)->name(), "Office");

  auto* destination = static_cast<const RegDestination*>(qsaFindObject(ObjectKind::Destination, 2));
  ASSERT_NE(destination, nullptr);
  EXPECT_EQ(destination->host(), 0x33u);
  // A delete leaves the lent object valid.
  EXPECT_EQ(qsaModDestination(2, nullptr, ModOperation::Delete), ResultCode::Success);
  EXPECT_EQ(destination->host(), 0x33u);

  EXPECT_NE(qsaFindObject(ObjectKind::Host, 3), nullptr);
  auto* protocol = static_cast<const RegProtocol*>(qsaFindObject(ObjectKind::Protocol, 2));
  ASSERT_NE(protocol, nullptr);
  EXPECT_EQ(protocol->key_name(), "00000002");
  EXPECT_EQ(protocol->port(), 9100u);

  // The file association and transformation kinds lend nothing even when a key exists. Id 99 has
  // no key, Job has no Jobs key, and kind 9 is outside the kinds.
  EXPECT_EQ(qsaFindObject(ObjectKind::FileAssoc, 4), nullptr);
  EXPECT_EQ(qsaFindObject(ObjectKind::Transformation, 0), nullptr);
  EXPECT_EQ(qsaFindObject(ObjectKind::Queue, 99), nullptr);
  EXPECT_EQ(qsaFindObject(ObjectKind::Job, 1), nullptr);  // no Jobs key
  EXPECT_EQ(qsaFindObject(static_cast<ObjectKind>(9), 1), nullptr);
}

// Our programs open a few values themselves through the private header tier: its paths and
// names are the ones the library writes.
TEST_F(SpoolcoreTest, PrivateKeysNameWhatTheLibraryStores) {
  namespace keys = store_keys;
  QueueRecord queue{0x4A, "Office", 1, 0, 0, 0, 0, 1, "", "00000001;00000002", "LPDAN_queue_name=lp"};
  ASSERT_EQ(qsaModQueue(0, &queue, ModOperation::Add), ResultCode::Success);
  reg::RegKey key;
  // Opens the record through object_path and the named values, proving they agree with what
  // qsaModQueue wrote for id 0x4A.
  ASSERT_EQ(reg::open_key(reg::RootKey::CurrentUser, keys::object_path(keys::kQueues, 0x4A), reg::Access::Read, key),
            reg::Status::Ok);
  std::string text;
  EXPECT_EQ(key.get_string(keys::kQueueDestinations, text), reg::Status::Ok);
  EXPECT_EQ(text, "00000001;00000002");
  EXPECT_EQ(key.get_string(keys::kNameValuePairs, text), reg::Status::Ok);
  EXPECT_EQ(text, "LPDAN_queue_name=lp");

  auto* lent = static_cast<const RegQueue*>(qsaFindObject(ObjectKind::Queue, 0x4A));
  ASSERT_NE(lent, nullptr);
  EXPECT_EQ(lent->destinations(), "00000001;00000002");
}

TEST_F(SpoolcoreTest, FindObjectTakesTheFirstMatchTheStoreLookupTheLast) {
  // Both key names parse to 0x1A. The lent object comes from the eight-digit key, while the
  // store's own lookup keeps the two-digit one.
  user_key("Queues\\0000001A").set_string("", "eight digits");
  user_key("Queues\\1A").set_string("", "two digits");
  auto* lent = static_cast<const RegQueue*>(qsaFindObject(ObjectKind::Queue, 0x1A));
  ASSERT_NE(lent, nullptr);
  EXPECT_EQ(lent->name(), "eight digits");
  RegObject* stored = object_store()->find_stored_object(ObjectKind::Queue, 0x1A);
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->key_name(), "1A");
}

TEST_F(SpoolcoreTest, SecondInitializeKeepsTheLentObjects) {
  user_key("Queues\\00000001").set_string("", "Office");
  auto* lent = static_cast<const RegQueue*>(qsaFindObject(ObjectKind::Queue, 1));
  ASSERT_NE(lent, nullptr);
  // Initializing again while a lent pointer is held must not free it; the name still reads back as
  // Office.
  ASSERT_EQ(qsaInitialize(QSA_API_VERSION), ResultCode::Success);
  EXPECT_EQ(lent->name(), "Office");
}

}  // namespace
}  // namespace spoolcore::testing
