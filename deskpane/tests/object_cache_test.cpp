// The object cache over a real library in a private state root.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "deskpane/cache/local_time.h"
#include "deskpane/cache/object_manager.h"
#include "deskpane/cache/protocol_defs.h"
#include "deskpane/tests/library_fixture.h"
#include "spoolcore/private/record_buffer.h"

namespace deskpane {
namespace {

using ObjectCacheTest = testing::LibraryTest;
namespace reg = platform::registry;

// Reads the queue straight from the library's enumeration rather than through the cache, so
// callers see what was really stored. The texts are copied into the caller's strings inside the
// loop, and callers use only number fields such as IsDynamic from the returned record.
QueueRecord read_queue(std::uint32_t id, std::string& name, std::string& destinations, std::string& options) {
  const spoolcore::RecordBuffer buffer = spoolcore::fetch_records(qsaEnumQueues);
  for (const QueueRecord& record : buffer.records<QueueRecord>()) {
    if (record.Id != id) continue;
    name = record.Name;
    destinations = record.Destinations;
    options = record.NameValuePairs;
    return record;
  }
  // When no record matches, a non-fatal failure is recorded and an empty record is returned, so
  // the calling test goes on and reports its own mismatches.
  ADD_FAILURE() << "no queue " << id;
  return {};
}

// A fresh state root has no objects, so building the cache gives empty lists and any lookup, here
// of id 1, finds nothing.
TEST_F(ObjectCacheTest, AnEmptyLibraryLoadsEmptyLists) {
  TcvnObjectMgr cache;
  EXPECT_TRUE(cache.QueueObjects.empty());
  EXPECT_TRUE(cache.JobObjects.empty());
  EXPECT_EQ(cache.FindQueue(1), nullptr);
}

TEST_F(ObjectCacheTest, ObjectsLoadWithTheirListsAndFindsSkipDeletedOnes) {
  const std::uint32_t host = add_host("printhost", "10.0.0.9");
  const std::uint32_t destination = add_destination("lp at printhost", host);
  char destinations[32];
  // With a destination id of 5 this writes "00000005;0000001F": eight uppercase hex digits per id,
  // joined by ';'. 0x1F names no made destination, yet the cache keeps it in the list, as
  // DestinationAt(1) shows below.
  std::snprintf(destinations, sizeof destinations, "%08X;%08X", destination, 0x1Fu);
  const std::uint32_t queue = add_queue("Office", destinations, "a=1;b=2");
  // The job is given the succeeded progress code, which the cache must turn into the printed state
  // that is checked under QSA_JOB_STATE_MASK below.
  const std::uint32_t job = add_job(queue, "letter.txt", QSA_PROGRESS_SUCCEEDED);

  TcvnObjectMgr cache;
  TcvnQueue* office = cache.FindQueue(queue);
  ASSERT_NE(office, nullptr);
  EXPECT_EQ(office->Name, "Office");
  EXPECT_EQ(office->DestinationCount(), 2u);
  EXPECT_EQ(office->DestinationAt(0), destination);
  EXPECT_EQ(office->DestinationAt(1), 0x1Fu);
  // Any index outside 0..1, negative or past the end, reads as 0 instead of failing.
  for (std::int64_t outside : {-1, 2, 3, 1000}) EXPECT_EQ(office->DestinationAt(outside), 0u) << outside;
  EXPECT_EQ(office->GetOptionValue("b"), "2");
  // An option the text does not hold reads as the empty string.
  EXPECT_EQ(office->GetOptionValue("c"), "");
  ASSERT_NE(cache.FindDestination(destination), nullptr);
  EXPECT_EQ(cache.FindDestination(destination)->Host, host);
  ASSERT_NE(cache.FindHost(host), nullptr);
  EXPECT_EQ(cache.FindHost(host)->Address, "10.0.0.9");
  ASSERT_NE(cache.FindJob(job), nullptr);
  EXPECT_EQ(cache.FindJob(job)->Name, "letter.txt");
  EXPECT_EQ(cache.FindJob(job)->QueueID, queue);
  EXPECT_EQ(cache.FindJob(job)->CompletionStatus & QSA_JOB_STATE_MASK, QSA_JOB_PRINTED);
  // Objects loaded from the library start with no flags set: nothing counts as changed or new.
  EXPECT_EQ(office->Flags, 0);

  // Marking hides the queue from FindQueue but leaves it in QueueObjects, so the list size stays
  // 1.
  office->MarkDeleted();
  EXPECT_EQ(cache.FindQueue(queue), nullptr);
  EXPECT_EQ(cache.QueueObjects.size(), 1u);
}

TEST_F(ObjectCacheTest, ApplyChangesWritesBackOnlyWhatChangedKeepingTheTexts) {
  // This queue is dynamic and has destination and option texts, so the checks after the rename
  // show that changing the name leaves these other stored fields as they were.
  const std::uint32_t renamed = add_queue("Old name", "0000000A;0000000B", "x=1", 1);
  // The unpadded ids and the trailing ';' have to come back exactly, because the queue is never
  // marked changed and so is never rewritten.
  const std::uint32_t untouched = add_queue("Untouched", "A;B;");
  const std::uint32_t removed = add_queue("Removed");
  TcvnObjectMgr cache;
  cache.FindQueue(renamed)->SetName("New name");
  cache.FindQueue(untouched)->SetName("Untouched");  // the same value: not marked
  EXPECT_EQ(cache.FindQueue(untouched)->Flags, 0);
  cache.FindQueue(removed)->MarkDeleted();
  // A new host starts with a timeout of 300, whatever value the library uses elsewhere.
  TcvnHost* host = cache.new_host();
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->Timeout, 300u);
  host->SetName("new host");
  // A new object that is deleted before ApplyChanges is never sent, which is why only one host
  // exists after the reload.
  TcvnHost* dropped = cache.new_host();
  dropped->SetName("never sent");
  dropped->MarkDeleted();
  ASSERT_TRUE(cache.ApplyChanges());

  // Reload rereads every list from the library, so the checks below see stored state and not the
  // edited objects.
  cache.Reload();
  std::string name, destinations, options;
  const QueueRecord record = read_queue(renamed, name, destinations, options);
  EXPECT_EQ(name, "New name");
  EXPECT_EQ(record.IsDynamic, 1u);
  EXPECT_EQ(destinations, "0000000A;0000000B");
  EXPECT_EQ(options, "x=1");
  read_queue(untouched, name, destinations, options);
  EXPECT_EQ(destinations, "A;B;");
  EXPECT_EQ(cache.FindQueue(removed), nullptr);
  // Three queues were made and one was deleted, which leaves two.
  EXPECT_EQ(cache.QueueObjects.size(), 2u);
  ASSERT_EQ(cache.HostObjects.size(), 1u);
  EXPECT_EQ(cache.HostObjects[0]->Name, "new host");
}

TEST_F(ObjectCacheTest, ADestinationWithoutAttributesKeepsItsEmptyFirstEntry) {
  // The destination is made with an empty attribute text, and it still loads with one empty entry
  // in AttributeList.
  const std::uint32_t destination = add_destination("d", 0);
  TcvnObjectMgr cache;
  TcvnDestination* d = cache.FindDestination(destination);
  ASSERT_EQ(d->AttributeList.size(), 1u);
  d->SetAttribute("k", "");  // "" is what an absent attribute reads as: no change
  EXPECT_EQ(d->Flags, 0);
  d->SetAttribute("k", "v");
  ASSERT_TRUE(cache.ApplyChanges());
  cache.Reload();
  // The empty first entry is kept when the text is written back: "" and "k=v" joined by ';' give
  // ";k=v".
  EXPECT_EQ(cache.FindDestination(destination)->NameValuePairs, ";k=v");
}

TEST_F(ObjectCacheTest, QueueDestinationEditsAndTheProtocolDefault) {
  TcvnObjectMgr cache;
  TcvnQueue* queue = cache.new_queue();
  ASSERT_NE(queue, nullptr);
  EXPECT_EQ(queue->Flags, TcvnObject::kNew);
  // A new queue holds protocol 0, yet GetProtocol reports 1. Reading that default must not mark
  // the queue, so Flags stays kNew alone.
  EXPECT_EQ(queue->Protocol, 0u);
  EXPECT_EQ(queue->GetProtocol(), 1u);
  EXPECT_EQ(queue->Flags, TcvnObject::kNew);
  // Ids are stored as eight-digit uppercase hex texts. The exchange swaps the two positions, and
  // removing 0x99, which is not in the list, changes nothing.
  queue->AddDestination(0xAB);
  queue->AddDestination(0xCD);
  queue->ExchangeDestinations(0, 1);
  queue->RemoveDestination(0x99);
  EXPECT_EQ(queue->DestinationIdList, (TextList{"000000CD", "000000AB"}));
  queue->RemoveDestination(0xCD);
  EXPECT_EQ(queue->DestinationIdList, (TextList{"000000AB"}));
}

// After one look at every job's key, new jobs are learnt from the keys made since; a job that
// another program deleted without a word is still found gone, and each is read once.
TEST_F(ObjectCacheTest, NewJobsComeFromTheKeysMadeSinceAndDeletedOnesAreStillFound) {
  const std::uint32_t queue = add_queue("Office");
  const std::uint32_t first = add_job(queue, "first.txt", QSA_PROGRESS_SUCCEEDED);
  TcvnObjectMgr cache;
  ASSERT_EQ(cache.JobObjects.size(), 1u);
  // refresh_job_ids returns an optional list of the jobs that changed. Straight after loading,
  // that list is empty.
  auto changed = cache.refresh_job_ids();
  ASSERT_TRUE(changed);
  EXPECT_TRUE(changed->empty());

  // This job is made after the cache was loaded, so it must be reported and read in with its name.
  const std::uint32_t second = add_job(queue, "second.txt");
  changed = cache.refresh_job_ids();
  ASSERT_TRUE(changed);
  EXPECT_EQ(*changed, std::vector<std::uint32_t>{second});
  ASSERT_NE(cache.FindJob(second), nullptr);
  EXPECT_EQ(cache.FindJob(second)->Name, "second.txt");
  changed = cache.refresh_job_ids();
  ASSERT_TRUE(changed);
  EXPECT_TRUE(changed->empty()) << "nothing made since";

  // The job is deleted through the library, so the cache is not told. The next refresh still
  // reports it, together with the new third job. The order of the two is not fixed, so both lists
  // are sorted before they are compared.
  ASSERT_EQ(qsaDeleteJob(first), ResultCode::Success);
  const std::uint32_t third = add_job(queue, "third.txt");
  changed = cache.refresh_job_ids();
  ASSERT_TRUE(changed);
  std::sort(changed->begin(), changed->end());
  std::vector<std::uint32_t> expected{first, third};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(*changed, expected);
  EXPECT_EQ(cache.FindJob(first), nullptr);
  EXPECT_NE(cache.FindJob(third), nullptr);
  // first is gone while second and third remain, which gives two jobs.
  EXPECT_EQ(cache.JobObjects.size(), 2u);
}

TEST(ProtocolDefs, ItemsOfTheDefinitionText) {
  // Items end with '.' and fields end with ';': name, label, kind (L list, N number, S string),
  // list or range, and default. The empty item between ".." and the unterminated "trailing" are
  // not counted, so three definitions result.
  const auto defs = parse_defs("a;A;L;x,y,z;y;.b;B;N;1,10;5;..c;C;S;ignored;d;.trailing");
  ASSERT_TRUE(defs);
  ASSERT_EQ(defs->size(), 3u);
  EXPECT_EQ((*defs)[0].Kind, TcvnNameValueDef::kList);
  EXPECT_EQ((*defs)[0].ValueList, (std::vector<std::string>{"x", "y", "z"}));
  EXPECT_EQ((*defs)[0].DefaultValue, "y");
  EXPECT_EQ((*defs)[1].Kind, TcvnNameValueDef::kNumber);
  EXPECT_EQ((*defs)[1].MinValue, 1);
  EXPECT_EQ((*defs)[1].MaxValue, 10);
  EXPECT_EQ((*defs)[1].DefaultValue, "5");
  EXPECT_EQ((*defs)[2].Kind, TcvnNameValueDef::kString);
  EXPECT_EQ((*defs)[2].Label, "C");
  // A '$' marks a hex number, so "$20" gives a maximum of 32.
  EXPECT_EQ(parse_def("q;Q;N;$10,$20;").value().MaxValue, 0x20);
  EXPECT_EQ(parse_def("only name").value().Name, "");  // a field counts only with its ";"
  // A range that is not two numbers joined by ',' makes the whole parse fail, not only that item.
  EXPECT_FALSE(parse_defs("n;N;N;1-10;5;."));
  EXPECT_FALSE(parse_defs("n;N;N;1,x;5;."));
}

TEST_F(ObjectCacheTest, AProtocolWithABadRangeEndsTheProtocolList) {
  reg::RegKey machine;
  ASSERT_EQ(reg::create_key(reg::RootKey::LocalMachine, std::string(testing::kProduct) + "\\Protocols", machine),
            reg::Status::Ok);
  const char* defs[] = {"a;A;S;;;.", "b;B;N;one,two;1;.", "c;C;S;;;."};
  for (int i = 0; i < 3; ++i) {
    reg::RegKey key;
    // The key names are "00000001" to "00000003". The second definition's range "one,two" is not
    // numeric, so only P1 loads and P3, which comes after it, is dropped as well.
    machine.create("0000000" + std::to_string(i + 1), key);
    key.set_string("", "P" + std::to_string(i + 1));
    key.set_string("NameValueDefs", defs[i]);
  }
  TcvnObjectMgr cache;
  ASSERT_EQ(cache.ProtocolObjects.size(), 1u);
  EXPECT_EQ(cache.ProtocolObjects[0]->Name, "P1");
  EXPECT_EQ(cache.ProtocolObjects[0]->DefAt(0)->Name, "a");
  // P1 has a single definition, so index 1, like -1, is out of range and returns null.
  EXPECT_EQ(cache.ProtocolObjects[0]->DefAt(1), nullptr);
  EXPECT_EQ(cache.ProtocolObjects[0]->DefAt(-1), nullptr);
}

// Each instant with the rules of that instant: a July time is summer time, also in January.
TEST(LocalTime, EachInstantTakesTheOffsetOfItsOwnDate) {
  // The caller's TZ is saved, so it can be restored at the end and later tests keep their zone.
  const char* old = std::getenv("TZ");
  const std::string saved = old ? old : "";
  ::setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  ::tzset();
  // The rule gives UTC+1 in winter and UTC+2 from the last Sunday of March to the last Sunday of
  // October. So 0 is 00:00 UTC and 01:00 local, and 1720000000 is 09:46:40 UTC on 3 July, which is
  // 11:46:40 local.
  EXPECT_EQ(unix_time_to_local_date_time(0), (LocalDateTime{1970, 1, 1, 1, 0, 0}));
  EXPECT_EQ(unix_time_to_local_date_time(1720000000), (LocalDateTime{2024, 7, 3, 11, 46, 40}));  // UTC+2
  EXPECT_EQ(unix_time_to_local_date_time(1736000000), (LocalDateTime{2025, 1, 4, 15, 13, 20}));  // UTC+1
  // 4294967295 seconds after 1970 falls in 2106, whereas a signed reading would be -1, one second
  // before 1970.
  EXPECT_EQ(unix_time_to_local_date_time(0xFFFFFFFFu).year, 2106);  // unsigned, not negative
  // TZ is restored to the saved value, or removed if it was unset, and tzset makes the C library
  // read it again.
  if (old)
    ::setenv("TZ", saved.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace deskpane
