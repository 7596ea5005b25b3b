// Status entries: how each moves the job, what it stores, how it is announced; the stored
// bytes of the history; handing the history out; reprint and cancel.

#include <cstring>
#include <functional>

#include "spoolcore/jobs/status_history.h"
#include "spoolcore/private/slp_pick.h"
#include "spoolcore/private/status_batch.h"
#include "spoolcore/tests/job_fixture.h"

namespace spoolcore::testing {
namespace {

// The job every test here works on; hex8 gives its key name under Jobs, and no test creates it
// until put_job writes it.
constexpr uint32_t kJob = 0x6A000001;

// The clock from ClockedJobTest makes every stored time equal kNow or a set offset from it, so the
// tests can compare times exactly.
class JobStatusTest : public ClockedJobTest {
 protected:
  // Returns the data of one value of kJob's key as stored, without checking that the value exists;
  // a missing Status value decodes to no entries.
  static std::vector<std::byte> value_bytes(const std::string& name) {
    reg::Value value;
    user_key("Jobs\\" + hex8(kJob)).get_value(name, value);
    return value.data;
  }

  // Decodes the Status value with the library's own helpers, so most tests compare fields and only
  // the exact-format test reads offsets.
  static std::vector<StoredStatusEntry> stored_entries() {
    const std::vector<std::byte> status = value_bytes("Status");
    std::vector<StoredStatusEntry> entries;
    for (std::size_t i = 0; i < stored_entry_count(status); ++i) entries.push_back(stored_entry_at(status, i));
    return entries;
  }
};

// Each int is narrowed to one byte, so character literals and the bytes of a time can be mixed in
// one list.
std::vector<std::byte> bytes(std::initializer_list<int> values) {
  std::vector<std::byte> out;
  for (int v : values) out.push_back(static_cast<std::byte>(v));
  return out;
}

// One row: the job's state before, the entry made, and everything the entry is expected to change
// or announce.
struct EntryCase {
  const char* name;
  uint32_t before;  // CompletionStatus
  StatusCategory category;
  uint32_t code;
  uint32_t extra;
  uint32_t after;
  uint32_t host_after;  // HostID, 9 before
  bool completes;       // CompleteTime set
  std::vector<Seen> announced;
  // A reset keeps only itself, so the reset rows expect 1. Code 77 stores nothing and leaves the
  // seed, which also gives 1.
  std::size_t stored;  // entries in the history afterwards (one before)
};

// Each row starts from a fresh job with one seed entry, makes its entry 100 seconds later, then
// checks state, host, completion time, posts and history.
TEST_F(JobStatusTest, EachEntryMovesTheJobAndIsAnnounced) {
  using C = StatusCategory;
  // Most rows announce one UI post carrying the job as lparam; the rows give the wparam as a plain
  // number (2, 88 or 77).
  const auto ui = [](uint64_t w) { return std::vector<Seen>{{"QSA_UI_MESSAGE", w, kJob}}; };
  // A prompt posts two SLP messages and no UI message. The first carries the task manager's
  // handle, which is 0 here because this test never calls qsaSetTMHwnd.
  const std::vector<Seen> slp{{"QSA_SLP_UI_MESSAGE", SLP_NOTE_TM_THREAD, 0},
                              {"QSA_SLP_UI_MESSAGE", SLP_NOTE_PICK_REQUEST, kJob}};
  // Example: "succeeded on a host" starts at 0x1002, and Progress 2 with extra 5 gives 0x1003,
  // HostID 5 and CompleteTime kNow + 100. "Failed" from the same start gives 0x0004, and a
  // category 9 changes nothing but is stored.
  const EntryCase cases[] = {
      {"started keeps the warnings", 0x1002, C::Progress, 0, 0, 0x1000, 9, false, ui(2), 2},
      {"transformed", 0x1000, C::Progress, 1, 0, 0x1002, 9, false, ui(2), 2},
      {"succeeded on a host", 0x1002, C::Progress, 2, 5, 0x1003, 5, true, ui(2), 2},
      {"succeeded without a host", 0x0002, C::Progress, 2, 0, 0x0003, 9, true, ui(2), 2},
      {"cancelled keeps the warnings", 0x1002, C::Progress, 3, 0, 0x1006, 9, false, ui(2), 2},
      {"failed drops the warnings", 0x1002, C::Progress, 4, 0, 0x0004, 9, false, ui(2), 2},
      {"awaiting a destination", 0x0002, C::Progress, 6, 0, 0x0002, 9, false, ui(2), 2},
      {"a message in a progress entry", 0x0002, C::Progress, 1005, 0, 0x0002, 9, false, ui(2), 2},
      {"a warning on a printed job", 0x0003, C::Warning, 1005, 0, 0x1003, 9, false, ui(2), 2},
      {"host activated", 0x0002, C::Warning, 216, 7, 0x1002, 9, false, ui(88), 2},
      {"information", 0x0005, C::Information, 1005, 0, 0x0005, 9, false, ui(2), 2},
      {"diagnostic", 0x0005, C::Diagnostic, 1005, 0, 0x0005, 9, false, ui(2), 2},
      {"destination prompt", 0x0000, C::Prompt, 7017, 0, 0x0000, 9, false, slp, 2},
      {"an unknown category", 0x0005, static_cast<C>(9), 1005, 0, 0x0005, 9, false, ui(2), 2},
      {"reset restarts a final job", 0x1004, C::Reset, 0, 3, 0x0000, 9, false, ui(2), 1},
      {"job released is only announced", 0x0002, C::Reset, 77, 0, 0x0002, 9, false, ui(77), 1},
  };
  for (const auto& c : cases) {
    // put_job rewrites its own values but leaves others in the key. So HostID is set here, and the
    // previous row's Status history is removed here.
    put_job(kJob, kQueue, c.before);
    user_key("Jobs\\" + hex8(kJob)).set_dword("HostID", 9);
    user_key("Jobs\\" + hex8(kJob)).delete_value("Status");
    // The seed entry is stored at kNow, because the clock is put back at the end of each row. It
    // lets the stored counts show whether a reset clears the history.
    qsaSetJobStatus(kJob, 0, StatusCategory::Information, 1, nullptr);  // one entry before
    // Drains the seed's announcement, so the comparison below sees only this row's posts.
    seen();
    clock_.set_wall_seconds(kNow + 100);

    EXPECT_EQ(qsaSetJobStatus(kJob, c.extra, c.category, c.code, "p1\r\np2"), ResultCode::Success) << c.name;

    auto j = job(kJob);
    ASSERT_TRUE(j) << c.name;
    EXPECT_EQ(j->CompletionStatus, c.after) << c.name;
    EXPECT_EQ(j->HostID, c.host_after) << c.name;
    // Only a success sets the completion time; otherwise the 0 that put_job wrote stays.
    EXPECT_EQ(j->CompleteTime, c.completes ? kNow + 100 : 0u) << c.name;
    EXPECT_EQ(seen(), c.announced) << c.name;
    const auto entries = stored_entries();
    ASSERT_EQ(entries.size(), c.stored) << c.name;
    // After code 77 the last entry is still the seed, so its fields would not match the row.
    if (c.code != 77) {
      EXPECT_EQ(entries.back().category, static_cast<uint32_t>(c.category)) << c.name;
      EXPECT_EQ(entries.back().code, c.code) << c.name;
      EXPECT_EQ(entries.back().time, kNow + 100) << c.name;
      EXPECT_EQ(entries.back().extra, c.extra) << c.name;
    }
    // Puts the clock back so the next row's seed entry is again stored at kNow.
    clock_.set_wall_seconds(kNow);
  }
}

// Entries made together are each stored as alone, and announced only once all are stored.
TEST_F(JobStatusTest, EntriesMadeTogetherAreStoredInOrderAndAnnouncedAfterwards) {
  // The job starts at 0x0002; the seen() call drains the posts that put_job's set-up may have
  // queued.
  put_job(kJob, kQueue, 0x0002);
  seen();
  // The batch callback captures nothing, so it can be passed as a plain function. The fixture's
  // seen() reaches it through the context pointer instead.
  struct Inside {
    std::function<std::vector<Seen>()> seen;
    std::vector<Seen> announced;
  } inside{[this] { return seen(); }, {}};
  // Four entries: a diagnostic with text, an information, a success on host 5 and the code 77
  // release. They are followed by a look at what has been posted so far.
  const auto writes = [](void* context) {
    qsaSetJobStatus(kJob, 0, StatusCategory::Diagnostic, 217, "file");
    qsaSetJobStatus(kJob, 0, StatusCategory::Information, 250, nullptr);
    qsaSetJobStatus(kJob, 5, StatusCategory::Progress, 2, nullptr);
    qsaSetJobStatus(kJob, 0, StatusCategory::Reset, 77, nullptr);
    auto* in = static_cast<Inside*>(context);
    in->announced = in->seen();
  };
  EXPECT_EQ(qsaSetJobStatusesTogether(writes, &inside), ResultCode::Success);
  // Nothing is posted while the batch is still open.
  EXPECT_TRUE(inside.announced.empty());
  // The job's status changed once for its readers: one announcement of it for the run.
  const Seen status{"QSA_UI_MESSAGE", UI_NOTE_JOB_STATUS, kJob};
  // Three stored entries give one status post. The release is not folded into it and follows as
  // its own post.
  EXPECT_EQ(seen(), (std::vector<Seen>{status, {"QSA_UI_MESSAGE", UI_NOTE_JOB_RELEASED, kJob}}));
  std::vector<std::pair<uint32_t, uint32_t>> codes;
  for (const StoredStatusEntry& e : stored_entries()) codes.emplace_back(e.category, e.code);
  // The stored categories are 3, 2 and 0, in the order made. Code 77 adds no entry.
  EXPECT_EQ(codes, (std::vector<std::pair<uint32_t, uint32_t>>{{3, 217}, {2, 250}, {0, 2}}));
  // The success moves 0x0002 to 0x0003, as the same entry made alone does.
  EXPECT_EQ(job(kJob)->CompletionStatus, 0x0003u);

  // A batch inside a batch joins it: its announcement waits for the outer commit too.
  const auto nested = [](void* context) {
    // The inner batch's commit posts nothing, because it joined the outer batch.
    qsaSetJobStatusesTogether([](void*) { qsaSetJobStatus(kJob, 0, StatusCategory::Diagnostic, 237, nullptr); },
                              nullptr);
    auto* in = static_cast<Inside*>(context);
    in->announced = in->seen();
  };
  EXPECT_EQ(qsaSetJobStatusesTogether(nested, &inside), ResultCode::Success);
  EXPECT_TRUE(inside.announced.empty());
  // The three entries from before plus the one diagnostic.
  EXPECT_EQ(stored_entries().size(), 4u);
  EXPECT_EQ(seen(), std::vector<Seen>{status});
}

// A run of entries of several jobs leaves each job's history and values byte for byte as the
// same entries made one by one do: texts, resets, warnings, the host and time of a success.
TEST_F(JobStatusTest, EntriesMadeTogetherLeaveWhatEntriesMadeAloneLeave) {
  // A second existing job, so that entries of two jobs interleave in one run.
  constexpr uint32_t kOther = 0x6A000002;
  using C = StatusCategory;
  struct Made {
    uint32_t job;
    C category;
    uint32_t code;
    uint32_t extra;
    const char* text;
    uint32_t seconds_later;
  };
  // The list includes entries for 0x6A0000FF, which has no key, and a reset of kJob with a text
  // that must not be stored. Each entry sets its own time through seconds_later.
  static const Made kEntries[] = {
      {kJob, C::Information, 1005, 0, "host\r\n515", 0},
      {kOther, C::Progress, QSA_PROGRESS_STARTED, 0, nullptr, 0},
      {kJob, C::Warning, 1006, 3, "late", 1},
      {0x6A0000FF, C::Progress, QSA_PROGRESS_FAILED, 0, "no such job", 1},
      {kJob, C::Reset, 0, 4, "not stored", 2},
      {kOther, C::Progress, QSA_PROGRESS_SUCCEEDED, 0x55, nullptr, 2},
      {kJob, C::Diagnostic, 217, 0, "after the reset", 3},
      {kJob, C::Progress, QSA_PROGRESS_SUCCEEDED, 0x66, "", 4},
      {kOther, C::Warning, 1005, 0, "printed, then a warning", 5},
  };
  // Both jobs start with an old text pool and one history entry of 0x01 bytes, so both runs append
  // to existing data rather than create it.
  const auto arrange = [] {
    for (uint32_t id : {kJob, kOther}) {
      put_job(id, kQueue, 0x0002);
      reg::RegKey key = user_key("Jobs\\" + hex8(id));
      key.set_dword("HostID", 9);
      key.set_value("StatusAmp", reg::ValueType::Binary, bytes({'o', 'l', 'd', 0}));
      key.set_value("Status", reg::ValueType::Binary, std::vector<std::byte>(kStoredEntrySize, std::byte{1}));
    }
  };
  // Every value of both keys is collected with its name, type and data, in enumeration order, so
  // the comparison covers more than the history.
  const auto values_of_jobs = [] {
    std::vector<std::pair<std::string, reg::Value>> values;
    for (uint32_t id : {kJob, kOther}) {
      reg::RegKey key = user_key("Jobs\\" + hex8(id));
      std::string name;
      reg::Value value;
      for (uint32_t i = 0; key.enum_value(i, name, &value) == reg::Status::Ok; ++i) values.emplace_back(name, value);
    }
    return values;
  };
  // The clock reaches the callback through its context, because a batch callback captures nothing.
  const auto make_all = [](void* context) {
    auto& clock = *static_cast<platform::clock::ManualClock*>(context);
    for (const Made& m : kEntries) {
      clock.set_wall_seconds(kNow + m.seconds_later);
      EXPECT_EQ(qsaSetJobStatus(m.job, m.extra, m.category, m.code, m.text), ResultCode::Success);
    }
  };

  // The first pass makes the entries one by one and is the reference for the batched pass.
  arrange();
  seen();
  make_all(&clock_);
  const auto alone = values_of_jobs();
  const auto alone_seen = seen();
  // kJob keeps its reset, the diagnostic after it and its success: 3 entries.
  ASSERT_EQ(stored_entries().size(), 3u);

  arrange();
  seen();
  clock_.set_wall_seconds(kNow);
  ASSERT_EQ(qsaSetJobStatusesTogether(make_all, &clock_), ResultCode::Success);
  const auto together = values_of_jobs();
  // Same value names in the same order, then identical types and bytes.
  ASSERT_EQ(together.size(), alone.size());
  for (std::size_t i = 0; i < alone.size(); ++i) {
    EXPECT_EQ(together[i].first, alone[i].first);
    EXPECT_EQ(together[i].second.type, alone[i].second.type) << alone[i].first;
    EXPECT_EQ(together[i].second.data, alone[i].second.data) << alone[i].first;
  }
  // Alone, each of the nine entries posts exactly one message.
  EXPECT_EQ(alone_seen.size(), std::size(kEntries));
  // Together, one "status changed" per job, where its first entry stood.
  const auto changed = [](uint32_t job) { return Seen{"QSA_UI_MESSAGE", UI_NOTE_JOB_STATUS, job}; };
  // The order follows each job's first entry: kJob at the first entry, kOther at the second, and
  // 0x6A0000FF at the fourth.
  EXPECT_EQ(seen(), (std::vector<Seen>{changed(kJob), changed(kOther), changed(0x6A0000FF)}));
  // An entry for a missing job is announced but never creates its key.
  EXPECT_FALSE(user_key_exists("Jobs\\6A0000FF"));
}

// Host activations are counted and a prompt opens a picker: in a run each is posted as alone.
TEST_F(JobStatusTest, RunPostsEachActivationAndPromptOfItsEntries) {
  put_job(kJob, kQueue, 0x0002);
  // Sets the handle that the prompt's first SLP post carries.
  qsaSetTMHwnd(4242);
  seen();
  EXPECT_EQ(qsaSetJobStatusesTogether(
                [](void*) {
                  qsaSetJobStatus(kJob, 7, StatusCategory::Warning, QSA_STATUS_HOST_ACTIVATED, nullptr);
                  qsaSetJobStatus(kJob, 0, StatusCategory::Information, 1005, nullptr);
                  qsaSetJobStatus(kJob, 8, StatusCategory::Warning, QSA_STATUS_HOST_ACTIVATED, nullptr);
                  qsaSetJobStatus(kJob, 0, StatusCategory::Prompt, QSA_STATUS_DESTINATION_PROMPT, "");
                },
                nullptr),
            ResultCode::Success);
  // Clears the handle, so it does not leak into later tests.
  qsaSetTMHwnd(0);
  const Seen activated{"QSA_UI_MESSAGE", UI_NOTE_HOST_ACTIVATED, kJob};
  // The activations and the prompt are posted where they stood. The single status post sits at the
  // information entry, the first entry that is neither an activation nor a prompt.
  EXPECT_EQ(seen(), (std::vector<Seen>{activated,
                                       {"QSA_UI_MESSAGE", UI_NOTE_JOB_STATUS, kJob},
                                       activated,
                                       {"QSA_SLP_UI_MESSAGE", SLP_NOTE_TM_THREAD, 4242},
                                       {"QSA_SLP_UI_MESSAGE", SLP_NOTE_PICK_REQUEST, kJob}}));
  // Activations and prompts are stored like any other entry.
  EXPECT_EQ(stored_entries().size(), 4u);
}

TEST_F(JobStatusTest, EntryForNoJobIsOnlyAnnounced) {
  // There is no key for this id; the call still succeeds.
  EXPECT_EQ(qsaSetJobStatus(0x77777777, 0, StatusCategory::Progress, 4, "text"), ResultCode::Success);
  EXPECT_FALSE(user_key_exists("Jobs\\77777777"));
  EXPECT_EQ(seen(), (std::vector<Seen>{{"QSA_UI_MESSAGE", UI_NOTE_JOB_STATUS, 0x77777777}}));
}

// An entry writes the history and the values it changes, nothing else: a value that another
// program changed (or removed) meanwhile is not written back from an older copy of the job.
TEST_F(JobStatusTest, EntryWritesOnlyTheValuesItChanges) {
  put_job(kJob, kQueue, 2);
  reg::RegKey key = user_key("Jobs\\" + hex8(kJob));
  // Removing these values and then writing DynaDest stands for another program changing the key
  // between the library's reads and writes.
  ASSERT_EQ(key.delete_value("UserName"), reg::Status::Ok);
  ASSERT_EQ(key.delete_value("CompleteTime"), reg::Status::Ok);
  ASSERT_EQ(key.set_string("DynaDest", "picked : lp"), reg::Status::Ok);

  qsaSetJobStatus(kJob, 0, StatusCategory::Information, 1005, "host\r\n515");
  // A warning with an empty text still sets the warnings flag: 2 becomes 2 | QSA_JOB_WARNINGS.
  qsaSetJobStatus(kJob, 0, StatusCategory::Warning, 1006, "");
  reg::ValueInfo info;
  EXPECT_EQ(key.query_value("UserName", info), reg::Status::NotFound);
  EXPECT_EQ(key.query_value("CompleteTime", info), reg::Status::NotFound);
  std::string text;
  ASSERT_EQ(key.get_string("DynaDest", text), reg::Status::Ok);
  EXPECT_EQ(text, "picked : lp");
  EXPECT_EQ(job(kJob)->CompletionStatus, 2u | QSA_JOB_WARNINGS);

  // Succeeded sets the completion time and the host as well.
  qsaSetJobStatus(kJob, 0x55, StatusCategory::Progress, QSA_PROGRESS_SUCCEEDED, nullptr);
  // A success writes CompleteTime even after it was deleted, but it still does not write UserName
  // back.
  EXPECT_EQ(key.query_value("CompleteTime", info), reg::Status::Ok);
  EXPECT_EQ(key.query_value("UserName", info), reg::Status::NotFound);
  // The host comes from the entry's extra argument.
  EXPECT_EQ(job(kJob)->HostID, 0x55u);
  EXPECT_EQ(stored_entries().size(), 3u);
}

// The SLP pick that the management program writes and the task manager reads.
TEST_F(JobStatusTest, SlpPickIsWrittenAndReadWhole) {
  put_job(kJob, kQueue, 0);
  // The job key exists, but no pick has been written yet.
  EXPECT_FALSE(slp_pick::read(kJob));  // no pick yet
  ASSERT_EQ(slp_pick::write(kJob, {slp_pick::kPicked, "printer7 : lp"}), reg::Status::Ok);
  auto pick = slp_pick::read(kJob);
  ASSERT_TRUE(pick);
  EXPECT_EQ(pick->outcome, slp_pick::kPicked);
  EXPECT_EQ(pick->destination, "printer7 : lp");
  char text[64];
  // 13 is the length of "printer7 : lp" without its NUL.
  EXPECT_EQ(qsaGetJobDynamic(kJob, text, sizeof text), 13u);  // the library reads the same value
  EXPECT_STREQ(text, "printer7 : lp");

  // A cancelled outcome stores no destination, so the text given here is dropped.
  ASSERT_EQ(slp_pick::write(kJob, {slp_pick::kCancelled, "ignored"}), reg::Status::Ok);
  pick = slp_pick::read(kJob);
  ASSERT_TRUE(pick);
  EXPECT_EQ(pick->outcome, slp_pick::kCancelled);
  EXPECT_EQ(pick->destination, "");

  // A job deleted while the user chose gets no key back.
  EXPECT_EQ(slp_pick::write(0x6A0000FF, {slp_pick::kPicked, "x : y"}), reg::Status::NotFound);
  // NotFound is returned, and the missing job key stays missing.
  EXPECT_FALSE(user_key_exists("Jobs\\6A0000FF"));
}

TEST_F(JobStatusTest, EntryBeforeInitializeIsNotRecorded) {
  put_job(kJob, kQueue, 2);
  // After de-initialising, the call reports success but changes nothing: no history, and
  // CompletionStatus stays 2.
  qsaDeInitialize();
  EXPECT_EQ(qsaSetJobStatus(kJob, 0, StatusCategory::Progress, QSA_PROGRESS_FAILED, "text"), ResultCode::Success);
  EXPECT_TRUE(stored_entries().empty());
  uint32_t state = 0;
  EXPECT_EQ(user_key("Jobs\\" + hex8(kJob)).get_dword("CompletionStatus", state), reg::Status::Ok);
  EXPECT_EQ(state, 2u);
}

TEST_F(JobStatusTest, PromptCarriesTheTaskManagerThreadOfThisProcess) {
  put_job(kJob, kQueue, 2);
  qsaSetTMHwnd(4242);
  // The prompt's first post carries the handle given to qsaSetTMHwnd as its lparam.
  qsaSetJobStatus(kJob, 0, StatusCategory::Prompt, 7017, "");
  qsaSetTMHwnd(0);
  EXPECT_EQ(seen(), (std::vector<Seen>{{"QSA_SLP_UI_MESSAGE", SLP_NOTE_TM_THREAD, 4242},
                                       {"QSA_SLP_UI_MESSAGE", SLP_NOTE_PICK_REQUEST, kJob}}));
}

TEST_F(JobStatusTest, HistoryIsStoredInItsExactFormat) {
  // Entries are recorded at kNow until the clock moves.
  put_job(kJob, kQueue, 5);
  qsaSetJobStatus(kJob, 0x11, StatusCategory::Warning, 0x0102, "ab");
  clock_.set_wall_seconds(kNow + 1);
  qsaSetJobStatus(kJob, 0, StatusCategory::Information, 0x0304, "c");
  qsaSetJobStatus(kJob, 0, StatusCategory::Diagnostic, 5, "");

  // kNow split into its four bytes, least significant first, as each entry stores it.
  const int n0 = kNow & 0xFF, n1 = (kNow >> 8) & 0xFF, n2 = (kNow >> 16) & 0xFF, n3 = kNow >> 24;
  // Each text is appended with its NUL; the empty text adds nothing to the pool.
  EXPECT_EQ(value_bytes("StatusAmp"), bytes({'a', 'b', 0, 'c', 0}));
  // Each entry has five little-endian 32-bit fields: category, code, time, extra, and text offset
  // into StatusAmp. Example: the first entry is category 1, code 0x0102 (bytes 2, 1), extra 0x11
  // and offset 0. The empty text's offset is all 0xFF bytes.
  EXPECT_EQ(value_bytes("Status"),
            bytes({1, 0, 0, 0, 2, 1, 0, 0, n0,     n1, n2, n3, 0x11, 0, 0, 0, 0,    0,    0,    0,
                   2, 0, 0, 0, 4, 3, 0, 0, n0 + 1, n1, n2, n3, 0,    0, 0, 0, 3,    0,    0,    0,
                   3, 0, 0, 0, 5, 0, 0, 0, n0 + 1, n1, n2, n3, 0,    0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));

  // A reset keeps the pool; the next text continues after the old ones.
  qsaSetJobStatus(kJob, 3, StatusCategory::Reset, 0, "not stored");
  // The reset keeps only itself, with no text and its extra of 3. The pool keeps its 5 bytes.
  ASSERT_EQ(stored_entries().size(), 1u);
  EXPECT_EQ(stored_entries()[0].text, kNoText);
  EXPECT_EQ(stored_entries()[0].extra, 3u);
  EXPECT_EQ(value_bytes("StatusAmp").size(), 5u);
  // The next text goes after the old ones, at offset 5.
  qsaSetJobStatus(kJob, 0, StatusCategory::Information, 9, "d");
  EXPECT_EQ(stored_entries().back().text, 5u);

  // Bytes that fill no whole entry are dropped by the next append.
  std::vector<std::byte> ragged = value_bytes("Status");
  // Adds 7 stray bytes after the 2 whole entries, the reset and the "d" entry.
  ragged.resize(ragged.size() + 7, std::byte{0xEE});
  user_key("Jobs\\" + hex8(kJob)).set_value("Status", reg::ValueType::Binary, ragged);
  qsaSetJobStatus(kJob, 0, StatusCategory::Information, 10, "");
  // The stray bytes are dropped and one entry is added: 2 + 1 = 3 entries.
  EXPECT_EQ(value_bytes("Status").size(), 3 * kStoredEntrySize);
}

TEST_F(JobStatusTest, HistoryIsHandedOutByTheBufferProtocol) {
  // Both are preset to 7, to show that even a missing job gets them zeroed.
  uint32_t needed = 7, count = 7;
  EXPECT_EQ(qsaGetJobStatus(kJob, nullptr, 0, &needed, &count), ResultCode::Success);  // no such job
  EXPECT_EQ(needed, 0u);
  EXPECT_EQ(count, 0u);
  put_job(kJob, kQueue, 5);
  EXPECT_EQ(qsaGetJobStatus(kJob, nullptr, 0, &needed, &count), ResultCode::Success);  // no history
  EXPECT_EQ(needed, 0u);

  qsaSetJobStatus(kJob, 0, StatusCategory::Progress, 0, "abcd");
  qsaSetJobStatus(kJob, 0, StatusCategory::Progress, 1, "");
  qsaSetJobStatus(kJob, 4, StatusCategory::Warning, 1005, "efgh");  // 10 bytes of texts
  // The buffer holds the entries first, then the texts. "abcd" and "efgh" take 5 bytes each with
  // their NULs; the empty text takes none.
  const uint32_t expected = 3 * sizeof(JobStatusEntry) + 10;

  EXPECT_EQ(qsaGetJobStatus(kJob, nullptr, 0, &needed, &count), ResultCode::MoreData);
  EXPECT_EQ(needed, expected);
  std::vector<std::byte> buffer(expected, kUntouched);
  // One byte short still gives MoreData, and the buffer is left entirely as it was.
  EXPECT_EQ(qsaGetJobStatus(kJob, buffer.data(), expected - 1, &needed, &count), ResultCode::MoreData);
  EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](std::byte b) { return b == kUntouched; }));

  ASSERT_EQ(qsaGetJobStatus(kJob, buffer.data(), expected, &needed, &count), ResultCode::Success);
  ASSERT_EQ(count, 3u);
  // The Text pointers point into the caller's own buffer, just after the entry array.
  const auto* entries = reinterpret_cast<const JobStatusEntry*>(buffer.data());
  const char* pool = reinterpret_cast<const char*>(buffer.data()) + 3 * sizeof(JobStatusEntry);
  EXPECT_EQ(entries[0].Text, pool);
  EXPECT_EQ(entries[1].Text, nullptr);
  EXPECT_EQ(entries[2].Text, pool + 5);
  EXPECT_STREQ(entries[2].Text, "efgh");
  // Warning is stored as category 1.
  EXPECT_EQ(entries[2].Category, 1u);
  EXPECT_EQ(entries[2].Code, 1005u);
  EXPECT_EQ(entries[2].Extra, 4u);
  EXPECT_EQ(entries[2].Time, kNow);
}

TEST_F(JobStatusTest, OffsetsOutsideThePoolGiveNoText) {
  put_job(kJob, kQueue, 5);
  std::vector<std::byte> status;
  // The pool holds "x\0yz". Offset 0 gives "x". Offsets 2 and 3 reach the end of the pool before a
  // NUL, offset 100 lies past the pool, and the last offset means no text.
  for (uint32_t offset : {0u, 2u, 3u, 100u, kNoText}) append_stored_entry(status, {2, 1, kNow, 0, offset});
  reg::RegKey key = user_key("Jobs\\" + hex8(kJob));
  key.set_value("Status", reg::ValueType::Binary, status);
  // "x" with its NUL, then "yz" without one at the end of the pool.
  key.set_value("StatusAmp", reg::ValueType::Binary, bytes({'x', 0, 'y', 'z'}));

  // The usual two calls: the first gets the needed size, the second fills a buffer of that size.
  uint32_t needed = 0, count = 0;
  ASSERT_EQ(qsaGetJobStatus(kJob, nullptr, 0, &needed, &count), ResultCode::MoreData);
  std::vector<std::byte> buffer(needed);
  ASSERT_EQ(qsaGetJobStatus(kJob, buffer.data(), needed, &needed, &count), ResultCode::Success);
  ASSERT_EQ(count, 5u);
  const auto* entries = reinterpret_cast<const JobStatusEntry*>(buffer.data());
  EXPECT_STREQ(entries[0].Text, "x");
  EXPECT_EQ(entries[1].Text, nullptr);  // "yz" runs off the end of the pool
  EXPECT_EQ(entries[2].Text, nullptr);
  EXPECT_EQ(entries[3].Text, nullptr);  // beyond the pool
  EXPECT_EQ(entries[4].Text, nullptr);
}

TEST_F(JobStatusTest, ReprintRestartsTheJobAndWakesOrStartsTheTaskManager) {
  put_job(kJob, kQueue, 0x1003);
  // The job is finished and has a history, so the reprint has something to reset.
  qsaSetJobStatus(kJob, 0, StatusCategory::Progress, 2, "done");
  seen();
  // Not running: started.
  EXPECT_EQ(qsaReprintJob(kJob, 6), ResultCode::Success);
  EXPECT_EQ(job(kJob)->CompletionStatus, 0u);
  ASSERT_EQ(stored_entries().size(), 1u);
  EXPECT_EQ(stored_entries()[0].category, 4u);
  EXPECT_EQ(stored_entries()[0].extra, 6u);
  EXPECT_EQ(seen(), (std::vector<Seen>{{"QSA_UI_MESSAGE", UI_NOTE_JOB_STATUS, kJob}}));
  ASSERT_TRUE(wait_until_ready());
  // Running: woken, not started again.
  EXPECT_EQ(qsaReprintJob(kJob, 6), ResultCode::Success);
  EXPECT_TRUE(eventually([&] { return lines_of("events.log").size() == 1; }));
  settle();
  EXPECT_EQ(starts().size(), 1u);
}

TEST_F(JobStatusTest, ReprintLeavesATaskManagerWithoutItsEventAlone) {
  std::ofstream(install_ / "no-event") << "";
  ASSERT_EQ(qsaStartupTM(), ResultCode::Success);
  ASSERT_TRUE(wait_until_ready());
  put_job(kJob, kQueue, 3);
  EXPECT_EQ(qsaReprintJob(kJob, 0), ResultCode::Success);
  EXPECT_EQ(job(kJob)->CompletionStatus, 0u);
  settle();
  EXPECT_EQ(starts().size(), 1u);
}

TEST_F(JobStatusTest, CancelReachesTheTaskManagerFromAnyProcess) {
  put_job(kJob, kQueue, 0x1002);
  // No task manager: the job is cancelled all the same.
  EXPECT_EQ(qsaCancelJob(kJob), ResultCode::Success);
  // With no task manager, 0x1002 becomes 0x1006, as in the cancelled row of the table, and the
  // entry has no text.
  EXPECT_EQ(job(kJob)->CompletionStatus, 0x1006u);
  EXPECT_EQ(stored_entries().back().text, kNoText);

  // This process never learnt the task manager's thread; the cancel finds its queue anyway.
  ASSERT_EQ(qsaStartupTM(), ResultCode::Success);
  ASSERT_TRUE(wait_until_ready());
  EXPECT_EQ(qsaCancelJob(kJob), ResultCode::Success);
  const std::string expected =
      std::to_string(platform::ipc::register_message("QSA_TM_MESSAGE")) + " 1 " + std::to_string(kJob);
  EXPECT_TRUE(eventually([&] { return lines_of("messages.log") == std::vector<std::string>{expected}; }));
}

TEST_F(JobStatusTest, DoTxformationsRecordsInformationOne) {
  put_job(kJob, kQueue, 5);
  // The job's state stays 5; only an Information entry with code 1 is added.
  EXPECT_EQ(qsaDoTxformations(12345, kJob), ResultCode::Success);
  ASSERT_EQ(stored_entries().size(), 1u);
  EXPECT_EQ(stored_entries()[0].category, 2u);
  EXPECT_EQ(stored_entries()[0].code, 1u);
  EXPECT_EQ(job(kJob)->CompletionStatus, 5u);
}

}  // namespace
}  // namespace spoolcore::testing
