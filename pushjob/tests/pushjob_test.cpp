// pushjob as a user runs it: a real process in a folder of files, against a state root with
// queues in the user's hive, checked by its exact output, its exit code, the jobs that
// appear in the registry with their spool copies, and the files left behind.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/identity/credentials.h"
#include "platform/identity/sid.h"
#include "platform/registry/registry.h"
#include "testing/hive_faults.h"
#include "testing/state_root.h"

namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

// This is the same path the program opens under the current user. Tests write queues here
// directly.
constexpr const char* kQueuesKey = "Software\\Corvane\\Pellanor\\Queues";
constexpr const char* kJobsKey = "Software\\Corvane\\Pellanor\\Jobs";
// This is the id parsed from the "0000A001" key name that make_queue creates for "Office". Every
// job a case submits is expected to name this queue.
constexpr std::uint32_t kOfficeQueue = 0xA001;

// The expected output whenever the command line does not lead to a submission, compared byte for
// byte.
constexpr const char* kUsage =
    "\nSubmit one or more files to an Pellanor virtual printer port\nusage:\n"
    "\tPushjob [-v | --verbose] [-d | --delete] <port> <file template>"
    "\tPushjob [-h | --help] ==> this message\n";

// exit_code stays -1 when the child did not end with a normal exit.
struct Finished {
  std::string out;
  int exit_code = -1;
};

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

// Standard output goes to a file, read once the program has ended: a task manager that the
// library may start must not hold our end of a pipe open.
Finished run_pushjob(const fs::path& folder, const std::vector<std::string>& args) {
  // The output file sits beside the case's folder, not inside it, so templates such as "*" never
  // see it.
  const fs::path out_file = folder.parent_path() / (folder.filename().string() + ".out");
  // execv takes non-const char pointers, and the strings live in args until the child has exec'd.
  std::vector<char*> argv{const_cast<char*>(PUSHJOB_PROGRAM)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int out = open(out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Exit code 126 marks a failed redirect or folder change, and 127 a failed exec. Either one
    // makes the case's exit code check fail.
    if (out < 0 || dup2(out, 1) < 0 || chdir(folder.c_str()) != 0) _exit(126);
    execv(PUSHJOB_PROGRAM, argv.data());
    _exit(127);
  }
  Finished finished;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal reads as -1.
  finished.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // The output is read only after waitpid, so it holds everything the program wrote.
  finished.out = read_file(out_file);
  return finished;
}

void make_queue(const std::string& key_name, const std::string& name) {
  reg::RegKey key;
  // A failed ASSERT returns from this void helper, and the test goes on to report its own
  // mismatches.
  ASSERT_EQ(reg::create_key(reg::RootKey::CurrentUser, std::string(kQueuesKey) + "\\" + key_name, key),
            reg::Status::Ok);
  ASSERT_EQ(key.set_string("", name), reg::Status::Ok);
}

struct Job {
  std::uint32_t id = 0;
  std::string name;
  std::uint32_t queue = 0;
  // CompletionStatus as stored. The tests compare only its low 12 bits.
  std::uint32_t state = 0;
  std::string spool_content;
};

// The jobs by their FilePath.
std::map<std::string, Job> jobs_by_file() {
  std::map<std::string, Job> jobs;
  reg::RegKey all;
  // If no jobs key exists yet, the result is an empty map rather than a failure.
  if (reg::open_key(reg::RootKey::CurrentUser, kJobsKey, reg::Access::Read, all) != reg::Status::Ok) return jobs;
  std::string key_name;
  for (std::uint32_t i = 0; all.enum_key(i, key_name) == reg::Status::Ok; ++i) {
    reg::RegKey key;
    EXPECT_EQ(all.open(key_name, reg::Access::Read, key), reg::Status::Ok);
    std::string file, spool;
    Job job;
    // Job key names are hexadecimal ids. Parsing them lets the tests compare submission order.
    job.id = static_cast<std::uint32_t>(std::stoul(key_name, nullptr, 16));
    // Values that cannot be read keep their defaults. A missing TempFile leaves an empty path, and
    // its spool content reads as "".
    key.get_string("FilePath", file);
    key.get_string("", job.name);
    key.get_string("TempFile", spool);
    key.get_dword("QueueID", job.queue);
    key.get_dword("CompletionStatus", job.state);
    job.spool_content = read_file(spool);
    // If two jobs name the same file, the later-enumerated one wins. The per-case diff depends on
    // that to hide earlier jobs.
    jobs[file] = job;
  }
  return jobs;
}

// A state root with an installation folder and two queues: "Office", and "Broken", whose
// key holds a value of the wrong type, so the library does not load it and refuses its jobs
// (whoever runs the test, root included).
class PushjobTest : public ::testing::Test {
 protected:
  // Runs once for the suite, so the registry and the jobs persist from test to test. Each test
  // therefore uses its own folder and compares jobs by file path.
  static void SetUpTestSuite() {
    state_root_.emplace("pushjob");
    root_ = state_root_->path();
    ASSERT_FALSE(root_.empty());
    fs::create_directories(root_ / "install");
    fs::create_directories(root_ / "work");
    reg::RegKey product;
    ASSERT_EQ(reg::create_key(reg::RootKey::LocalMachine, "Software\\Corvane\\Pellanor", product), reg::Status::Ok);
    // TargetDir points the library at the installation folder under the state root.
    ASSERT_EQ(product.set_string("TargetDir", (root_ / "install").string()), reg::Status::Ok);
    make_queue("0000A001", "Office");
    make_queue("0000B002", "Broken");
    reg::RegKey broken;
    ASSERT_EQ(
        reg::open_key(reg::RootKey::CurrentUser, std::string(kQueuesKey) + "\\0000B002", reg::Access::All, broken),
        reg::Status::Ok);
    // A string where the library expects another type, so that queue's settings fail to load.
    ASSERT_EQ(broken.set_string("CopyCount", "one"), reg::Status::Ok);
  }
  static void TearDownTestSuite() { state_root_.reset(); }

  // This is held in an optional so the state root can be built inside SetUpTestSuite and torn down
  // explicitly in TearDownTestSuite.
  static inline std::optional<platform::testing::ScopedStateRoot> state_root_;
  static inline fs::path root_;
};

enum class Kind { File, Folder, Fifo };

struct Entry {
  std::string name;
  Kind kind = Kind::File;
  std::string content;
};

// out, exit_code, submitted and gone together describe the whole visible effect of one run.
struct Case {
  const char* title;
  std::vector<Entry> entries;  // made in the case's own folder
  std::vector<std::string> args;
  std::string out;  // "{dir}" stands for the case's folder
  int exit_code;
  std::vector<std::string> submitted;  // names in the case's folder that became jobs
  std::vector<std::string> gone;       // names that no longer exist afterwards
};

std::string with_folder(std::string text, const std::string& folder) {
  // 5 is the length of "{dir}". Every occurrence is replaced, not just the first.
  for (std::size_t at; (at = text.find("{dir}")) != std::string::npos;) text.replace(at, 5, folder);
  return text;
}

void make_entry(const fs::path& folder, const Entry& entry) {
  const fs::path path = folder / entry.name;
  // Names such as "sub/b.txt" need their folder made first.
  fs::create_directories(path.parent_path());
  switch (entry.kind) {
    case Kind::File: write_file(path, entry.content); break;
    case Kind::Folder: fs::create_directories(path); break;
    // A fifo is neither a regular file nor empty-sized in a way matching_files accepts, so it must
    // never become a job.
    case Kind::Fifo: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
  }
}

TEST_F(PushjobTest, CommandLines) {
  // A table of cases laid out by hand, one case to a row or a few.
  // clang-format off
  const Case cases[] = {
      {"no arguments", {}, {}, kUsage, 0, {}, {}},
      {"only options", {}, {"-v", "-d"}, kUsage, 0, {}, {}},
      {"a port without a template", {{"a.txt", Kind::File, "A"}}, {"-v", "Office"}, kUsage, 0, {}, {}},
      {"help after another option", {{"a.txt", Kind::File, "A"}}, {"-v", "--help", "Office", "a.txt"}, kUsage, 0, {}, {}},
      {"the port's name in another case",
       {{"a.txt", Kind::File, "A"}},
       {"-v", "office", "a.txt"},
       "Could not locate virtual printer port 'office'\nCurrent ports include:\n\tOffice\n\tBroken\n",
       1, {}, {}},
      {"a port name over 255 characters",
       {{"a.txt", Kind::File, "A"}},
       {"-v", std::string(256, 'p'), "a.txt"},
       "Virtual printer port name too long: '" + std::string(200, 'p') + "...' has 256 characters, at most 255\n",
       1, {}, {}},
      {"an unknown port is echoed with at most 200 characters",
       {}, {std::string(255, 'p'), "a.txt"},
       "Could not locate virtual printer port '" + std::string(200, 'p') + "...'\nCurrent ports include:\n\tOffice\n\tBroken\n",
       1, {}, {}},
      {"a template is echoed with at most 200 characters",
       {}, {"-v", "Office", std::string(250, 't')}, "** No files match: " + std::string(200, 't') + "...\n", 0, {}, {}},
      {"an option after the port is a template",
       {{"a.txt", Kind::File, "A"}}, {"Office", "-v"}, "", 0, {}, {}},
      {"a template that matches nothing",
       {{"a.txt", Kind::File, "A"}}, {"-v", "Office", "*.pdf"}, "** No files match: *.pdf\n", 0, {}, {}},
      {"a template that matches nothing between two that match",
       {{"a.txt", Kind::File, "A"}, {"b.txt", Kind::File, "B"}},
       {"-v", "Office", "a.txt", "*.pdf", "b.txt"},
       "Submitting job {dir}/a.txt\n** No files match: *.pdf\nSubmitting job {dir}/b.txt\n", 0, {"a.txt", "b.txt"}, {}},
      {"an empty file beside a non-empty one",
       {{"empty.txt", Kind::File, ""}, {"full.txt", Kind::File, "full"}},
       {"-v", "Office", "*.txt"},
       "Submitting job {dir}/full.txt\n", 0, {"full.txt"}, {}},
      {"only a folder, a fifo and an empty file",
       {{"sub", Kind::Folder, ""}, {"pipe", Kind::Fifo, ""}, {"empty", Kind::File, ""}},
       {"-v", "Office", "*"}, "** No files match: *\n", 0, {}, {}},
      {"a template with a folder part, and a second template",
       {{"sub/b.txt", Kind::File, "B"}, {"sub/c.log", Kind::File, "C"}, {"d.txt", Kind::File, "D"}},
       {"-v", "Office", "./sub/*.txt", "d.txt"},
       "Submitting job {dir}/sub/b.txt\nSubmitting job {dir}/d.txt\n", 0, {"sub/b.txt", "d.txt"}, {}},
      {"*.* takes names without a dot, but no hidden ones",
       {{"README", Kind::File, "R"}, {"notes.txt", Kind::File, "N"}, {".hidden", Kind::File, "H"}},
       {"-v", "Office", "*.*"},
       "Submitting job {dir}/README\nSubmitting job {dir}/notes.txt\n", 0, {"README", "notes.txt"}, {}},
      {"a name as the shell expanded it matches itself",
       {{"draft[1].txt", Kind::File, "D"}}, {"Office", "draft[1].txt"}, "", 0, {"draft[1].txt"}, {}},
      {"delete after a refused submission keeps the file",
       {{"a.txt", Kind::File, "A"}},
       {"-v", "-d", "Broken", "a.txt"},
       "Submitting job {dir}/a.txt\n** Error submitting job: {dir}/a.txt\n"
       "   The Pellanor queue 0000B002 no longer exists, or its settings cannot be read (pellanor-reg query "
       "HKCU\\Software\\Corvane\\Pellanor\\Queues\\0000B002 shows them).\n", 1, {}, {}},
      {"delete after a submission removes the file, not its spool copy",
       {{"a.txt", Kind::File, "A"}, {"b.txt", Kind::File, "B"}},
       {"-v", "-d", "Office", "*.txt"},
       "Submitting job {dir}/a.txt\nRemoved file {dir}/a.txt\nSubmitting job {dir}/b.txt\nRemoved file {dir}/b.txt\n",
       0, {"a.txt", "b.txt"}, {"a.txt", "b.txt"}},
  };
  // clang-format on
  int number = 0;
  // Each case gets its own numbered folder, so one case's files and jobs never collide with
  // another's paths.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const fs::path folder = root_ / "work" / std::to_string(++number);
    fs::create_directories(folder);
    std::map<std::string, std::string> contents;
    for (const Entry& entry : c.entries) {
      make_entry(folder, entry);
      contents[entry.name] = entry.content;
    }
    // Jobs from earlier cases and tests stay in the hive. Removing every file path already present
    // leaves only this run's jobs.
    const auto jobs_before = jobs_by_file();

    const Finished finished = run_pushjob(folder, c.args);

    EXPECT_EQ(finished.out, with_folder(c.out, folder.string()));
    EXPECT_EQ(finished.exit_code, c.exit_code);
    auto jobs = jobs_by_file();
    for (const auto& [file, job] : jobs_before) jobs.erase(file);
    std::set<std::string> expected_files;
    for (const std::string& name : c.submitted) {
      const std::string path = (folder / name).string();
      expected_files.insert(path);
      // A missing job is reported by the set comparison below, so it is skipped here.
      if (!jobs.contains(path)) continue;
      const Job& job = jobs.at(path);
      EXPECT_EQ(job.name, path);
      EXPECT_EQ(job.queue, kOfficeQueue);
      // The low 12 bits must equal 5, which the message labels Submitted.
      EXPECT_EQ(job.state & 0xFFF, 5u) << "Submitted";
      // The spool copy must hold the file's content as it was written, for example "B" for
      // "sub/b.txt".
      EXPECT_EQ(job.spool_content, contents[name]);
    }
    std::set<std::string> job_files;
    for (const auto& [file, job] : jobs) job_files.insert(file);
    EXPECT_EQ(job_files, expected_files);
    for (const Entry& entry : c.entries) {
      const bool gone = std::find(c.gone.begin(), c.gone.end(), entry.name) != c.gone.end();
      // symlink_status makes a link count as present even when its target cannot be reached. Each
      // entry must exist exactly when it is not listed in gone.
      EXPECT_EQ(fs::exists(fs::symlink_status(folder / entry.name)), !gone) << entry.name;
    }
  }
}

// A file that cannot be read, root included: a write-only kernel attribute, not empty, reached
// through a link. The files around it in the same batch become jobs and are removed.
TEST_F(PushjobTest, AFileThatCannotBeCopiedFailsAloneAndKeepsItsPlace) {
  // This kernel file has a non-zero size but refuses reads, even for root.
  const fs::path unreadable = "/sys/bus/cpu/uevent";
  // The test is skipped where the file is missing or where it can actually be opened for reading.
  if (!fs::is_regular_file(unreadable) || std::ifstream(unreadable).good()) GTEST_SKIP() << "no such kernel file";
  const fs::path folder = root_ / "work" / "unreadable";
  fs::create_directories(folder);
  // Each file's content is its own name, for example "a.txt", so copies can be told apart.
  for (const char* name : {"a.txt", "c.txt"}) write_file(folder / name, name);
  // The link named "b.txt" sorts between a.txt and c.txt. The failure therefore falls between two
  // successes in one template.
  fs::create_symlink(unreadable, folder / "b.txt");
  const std::string dir = folder.string();

  const Finished finished = run_pushjob(folder, {"-v", "-d", "Office", "*.txt"});

  EXPECT_EQ(finished.out, "Submitting job " + dir + "/a.txt\nRemoved file " + dir + "/a.txt\nSubmitting job " + dir +
                              "/b.txt\n** Error submitting job: " + dir + "/b.txt\n   The file " + dir +
                              "/b.txt cannot be read (Permission denied).\nSubmitting job " + dir +
                              "/c.txt\nRemoved file " + dir + "/c.txt\n");
  EXPECT_EQ(finished.exit_code, 1);
  const auto jobs = jobs_by_file();
  EXPECT_TRUE(jobs.contains(dir + "/a.txt") && jobs.contains(dir + "/c.txt"));
  EXPECT_FALSE(jobs.contains(dir + "/b.txt"));
  // The link remains, because -d removes only files whose submission succeeded.
  EXPECT_TRUE(fs::is_symlink(folder / "b.txt"));
}

// More files than one batch holds, named as the shell would expand them: each one a job with
// its own content, printed in the order of the command line.
TEST_F(PushjobTest, ManyFilesBecomeJobsInTheOrderOfTheCommandLine) {
  const fs::path folder = root_ / "work" / "many";
  fs::create_directories(folder);
  std::vector<std::string> args{"-v", "Office"};
  std::string expected;
  for (int i = 0; i < 150; ++i) {
    // The names run z1000.txt down to z851.txt. The command line is thus in descending order,
    // while matching_files would sort each template ascending.
    const std::string name = "z" + std::to_string(1000 - i) + ".txt";  // the command line is not in name order
    write_file(folder / name, name);
    // Every name is a template of its own, so the output order follows the arguments rather than
    // the names.
    args.push_back(name);
    expected += "Submitting job " + (folder / name).string() + "\n";
  }

  const Finished finished = run_pushjob(folder, args);

  EXPECT_EQ(finished.out, expected);
  EXPECT_EQ(finished.exit_code, 0);
  const auto jobs = jobs_by_file();
  std::uint32_t previous = 0;
  // The loop starts at 2 to skip "-v" and "Office".
  for (std::size_t i = 2; i < args.size(); ++i) {
    const auto job = jobs.find((folder / args[i]).string());
    ASSERT_NE(job, jobs.end()) << args[i];
    EXPECT_EQ(job->second.spool_content, args[i]);
    // Job ids must grow strictly in command-line order.
    EXPECT_GT(job->second.id, previous) << args[i];
    previous = job->second.id;
  }
}

// Killed in the middle of its files: every job that was stored has its whole spool copy.
TEST_F(PushjobTest, KilledWhileSubmittingLeavesNoJobWithoutItsCopy) {
  const fs::path folder = root_ / "work" / "killed";
  fs::create_directories(folder);
  const std::string content(16 * 1024, 'k');
  // There are 1500 files of 16 KiB, each with its index appended, so every file's content is
  // distinct and a copy can be matched to its file.
  for (int i = 0; i < 1500; ++i) write_file(folder / ("k" + std::to_string(10000 + i)), content + std::to_string(i));
  const auto before = jobs_by_file().size();

  const pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_WRONLY);
    if (null < 0 || dup2(null, 1) < 0 || chdir(folder.c_str()) != 0) _exit(126);
    // A single "k*" template makes one long run over all the files. Its output is discarded.
    execl(PUSHJOB_PROGRAM, PUSHJOB_PROGRAM, "Office", "k*", static_cast<char*>(nullptr));
    _exit(127);
  }
  // Some batches in, not all.
  for (int wait = 0; wait < 2000 && jobs_by_file().size() == before; ++wait) usleep(2000);
  // SIGKILL leaves no chance to clean up, so whatever is in the hive at this moment is what a
  // crash would leave.
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // If the program finished every file before the kill, the partial state this test checks was
  // never reached.
  ASSERT_TRUE(WIFSIGNALED(status)) << "pushjob ended before it was killed";

  std::size_t killed_jobs = 0;
  for (const auto& [file, job] : jobs_by_file()) {
    if (fs::path(file).parent_path() != folder) continue;
    ++killed_jobs;
    // The copy's content must equal the whole file. Both are read with read_file.
    EXPECT_EQ(job.spool_content, read_file(file)) << file;
  }
  EXPECT_GT(killed_jobs, 0u);
  // At least one job must exist, and not all 1500, which shows the run really was cut off.
  EXPECT_LT(killed_jobs, 1500u);
}

// A file that nobody may remove, root included: a kernel attribute file, readable and not empty.
TEST_F(PushjobTest, AFileThatCannotBeRemovedIsReportedAndFailsTheRun) {
  // The kernel does not allow this file to be unlinked, but it can be read and is not empty.
  const fs::path undeletable = "/sys/kernel/uevent_seqnum";
  std::error_code error;
  if (!fs::is_regular_file(undeletable, error)) GTEST_SKIP() << "no sysfs here";
  const fs::path folder = root_ / "work" / "undeletable";
  fs::create_directories(folder);

  // The template here is absolute. split_template gives the folder "/sys/kernel/", so the output
  // names the kernel path, not the case folder.
  const Finished finished = run_pushjob(folder, {"-v", "-d", "Office", undeletable.string()});

  // The system's reason depends on how sysfs is mounted (not permitted, or read-only).
  const std::string expected_start = "Submitting job " + undeletable.string() + "\n** Error removing file: ";
  EXPECT_TRUE(finished.out.starts_with(expected_start) && finished.out.ends_with("\n") &&
              finished.out.size() > expected_start.size() + 1)
      << finished.out;
  EXPECT_EQ(finished.exit_code, 1);
  // The job is stored even though removing the file failed.
  EXPECT_TRUE(jobs_by_file().contains(undeletable.string()));
}

// A queue key whose name is not a queue id cannot be submitted to: it is skipped, and said so
// with -v; the other queues are still found.
TEST_F(PushjobTest, AQueueKeyThatIsNotAnIdIsSkippedAndReportedWhenVerbose) {
  // "Lobby-2" is not hexadecimal, so it has no queue id. It also stays in the hive for later
  // tests, but listings print only queues that have an id, so their expected lists do not change.
  make_queue("Lobby-2", "Lobby");
  const fs::path folder = root_ / "work" / "not-an-id";
  fs::create_directories(folder);
  write_file(folder / "a.txt", "A");
  const std::string not_found =
      "Could not locate virtual printer port 'Lobby'\nCurrent ports include:\n\tOffice\n\tBroken\n";
  const std::string skipped = "** Skipped virtual printer port 'Lobby': its key 'Lobby-2' is not a queue id\n";

  // Without -v, the skip message is not printed and only the not-found report appears.
  EXPECT_EQ(run_pushjob(folder, {"Lobby", "a.txt"}).out, not_found);
  const Finished verbose = run_pushjob(folder, {"-v", "Lobby", "a.txt"});
  EXPECT_EQ(verbose.out, skipped + not_found);
  EXPECT_EQ(verbose.exit_code, 1);
  // Office's key comes before it: the search ends there.
  EXPECT_EQ(run_pushjob(folder, {"-v", "Office", "a.txt"}).out, "Submitting job " + (folder / "a.txt").string() + "\n");
  EXPECT_TRUE(jobs_by_file().contains((folder / "a.txt").string()));
}

// A hive that another of the user's processes holds, or that is damaged, is named as the cause,
// as pellanor-reg names it; the files stay.
TEST_F(PushjobTest, AHeldOrDamagedHiveIsNamedAsTheCause) {
  const fs::path folder = root_ / "work" / "hive";
  fs::create_directories(folder);
  write_file(folder / "a.txt", "A");
  // This is the current user's hive file under the state root, named after that user's SID.
  const fs::path hive =
      root_ / "users" / (platform::identity::sid_of_uid(platform::identity::effective_uid()) + ".hive");
  {
    platform::testing::HeldHiveLock lock(hive, platform::testing::HeldHiveLock::Holds::Writers);
    // The lock is released when this scope ends, before the damaged-hive run below.
    ASSERT_TRUE(lock.held());
    const Finished held = run_pushjob(folder, {"Office", "a.txt"});
    EXPECT_EQ(held.out, "** Error submitting job: " + (folder / "a.txt").string() +
                            "\n   The job could not be written into the user's Pellanor settings (registry hive): the "
                            "hive stayed locked by another process. Print again once that process has let it go "
                            "(pellanor-reg query HKCU shows whether the hive opens).\n");
    EXPECT_EQ(held.exit_code, 1);
  }
  // The lambda scopes DamagedHive to the run, so the damage is undone before the checks and later
  // tests.
  const Finished damaged = [&] {
    platform::testing::DamagedHive damage(hive);
    return run_pushjob(folder, {"Office", "a.txt"});
  }();
  EXPECT_TRUE(
      damaged.out.starts_with("Error getting setup information: the hive file is damaged, unreadable or "
                              "owned by someone else (" +
                              hive.string() + ": "))
      << damaged.out;
  EXPECT_EQ(damaged.exit_code, 1);
  EXPECT_TRUE(fs::exists(folder / "a.txt"));
  // Neither failure stores a job or touches the file.
  EXPECT_FALSE(jobs_by_file().contains((folder / "a.txt").string()));
}

TEST_F(PushjobTest, AUserWithoutQueuesIsToldToCreateOne) {
  // This removes every queue for the rest of the suite. Any test run after this one would find no
  // Office.
  ASSERT_EQ(reg::delete_key_tree(reg::RootKey::CurrentUser, kQueuesKey), reg::Status::Ok);
  const fs::path folder = root_ / "work" / "no-queues";
  fs::create_directories(folder);
  write_file(folder / "a.txt", "A");

  const Finished finished = run_pushjob(folder, {"-v", "Office", "a.txt"});

  // The first line shows the registry status message, and the next two are open_queues_key's
  // advice.
  EXPECT_EQ(finished.out,
            "Error getting setup information: the key or value does not exist\n"
            "Could not locate Pellanor virtual printer ports for current user.\n"
            "Please use the interface to create one or more ports.\n");
  EXPECT_EQ(finished.exit_code, 1);
  EXPECT_TRUE(fs::exists(folder / "a.txt"));
}

}  // namespace
