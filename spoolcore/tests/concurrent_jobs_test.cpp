// Two processes at once: submitting 200 jobs each (every job kept, every id distinct, also
// within one second), recording status entries for one job (no entry lost), and moving a
// round-robin queue on while the queue is saved (no move undone).

#include <set>

#include "platform/process/spawn.h"
#include "spoolcore/jobs/status_history.h"
#include "spoolcore/tests/job_fixture.h"

extern char** environ;

namespace spoolcore::testing {
namespace {

constexpr uint32_t kQueue = 0x51;

class ConcurrentJobsTest : public JobTest {
 protected:
  // Runs two helper processes with these arguments, released together.
  void run_two(const std::vector<std::string>& arguments) { run_together({arguments, arguments}); }

  // Runs one helper process per argument list, released together.
  void run_together(const std::vector<std::vector<std::string>>& argument_lists) {
    const fs::path go = root_ / "go";
    std::vector<platform::process::Child> children;
    for (const auto& arguments : argument_lists) {
      platform::process::SpawnOptions options;
      options.argv = {JOB_SUBMITTER, go.string()};
      options.argv.insert(options.argv.end(), arguments.begin(), arguments.end());
      for (char** entry = environ; *entry; ++entry) options.environment.emplace_back(*entry);
      options.stdout_fd = platform::process::kNullStream;
      std::error_code ec;
      auto child = platform::process::spawn(options, ec);
      ASSERT_TRUE(child) << ec.message();
      children.push_back(std::move(*child));
    }
    std::ofstream(go) << "go";
    for (auto& child : children) {
      std::error_code ec;
      auto status = child.wait(ec);
      ASSERT_TRUE(status) << ec.message();
      EXPECT_EQ(*status, (platform::process::ExitStatus{0, 0}));
    }
    fs::remove(go);
  }
};

TEST_F(ConcurrentJobsTest, TwoSubmittersLoseNoJob) {
  add_queue(kQueue, "");
  const fs::path file = document("page.ps", "%!PS\nshowpage\n");
  run_two({"submit", file.string(), std::to_string(kQueue), "200"});

  const auto all = jobs();
  ASSERT_EQ(all.size(), 400u);
  std::set<uint32_t> ids;
  std::set<std::string> names, copies;
  for (const auto& j : all) {
    ids.insert(j.Id);
    names.insert(j.Name);
    copies.insert(temp_file_of(j.Id));
  }
  EXPECT_EQ(ids.size(), 400u);
  EXPECT_EQ(names.size(), 400u);  // each submission is its own job
  EXPECT_EQ(copies.size(), 400u);
  EXPECT_EQ(spool_files().size(), 400u);
}

TEST_F(ConcurrentJobsTest, TwoWritersLoseNoStatusEntry) {
  add_queue(kQueue, "");
  put_job(0x6A000001, kQueue, 2);
  run_two({"status", "0x6A000001", "100"});

  reg::Value status, pool;
  reg::RegKey key = user_key("Jobs\\6A000001");
  ASSERT_EQ(key.get_value("Status", status), reg::Status::Ok);
  ASSERT_EQ(key.get_value("StatusAmp", pool), reg::Status::Ok);
  ASSERT_EQ(stored_entry_count(status.data), 200u);
  std::set<std::string> texts;
  for (std::size_t i = 0; i < 200; ++i) {
    auto text = text_in_pool(pool.data, stored_entry_at(status.data, i).text);
    ASSERT_TRUE(text);
    texts.insert(std::string(*text));
  }
  EXPECT_EQ(texts.size(), 200u);
  EXPECT_EQ(job(0x6A000001)->CompletionStatus, 2u);
}

TEST_F(ConcurrentJobsTest, SavingAQueueUndoesNoRoundRobinMove) {
  // Seven destinations that do not exist: every record fails after it moved the queue on.
  add_queue(kQueue, "A;B;C;D;E;F;G", QSA_DEST_ROUND_ROBIN);
  put_job(0x6A000002, kQueue, 5);
  run_together({{"record", "0x6A000002", "150"}, {"save-queue", std::to_string(kQueue), "150"}});

  uint32_t position = 0;
  ASSERT_EQ(user_key("Queues\\" + hex8(kQueue)).get_dword("CurrentDestination", position), reg::Status::Ok);
  EXPECT_EQ(position, 150u % 7u);
}

}  // namespace
}  // namespace spoolcore::testing
