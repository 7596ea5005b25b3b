// Transformation libraries: the forms of the libraries named under the Transformations key,
// with test libraries built beside this test and installed into the installation folder.

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/identity/sid.h"
#include "spoolcore/tests/spoolcore_fixture.h"
#include "testing/test_accounts.h"

namespace spoolcore::testing {
namespace {

struct Form {
  std::string dll_name;
  uint32_t form_id;
  std::string text;
  bool operator==(const Form&) const = default;
};

namespace fs = std::filesystem;

// The plain file name under which a test library is installed.
std::string installed(const char* built) { return fs::path(built).filename().string(); }

class TransformationTest : public SpoolcoreTest {
 protected:
  void SetUp() override {
    SpoolcoreTest::SetUp();
    install_ = root_ / "install";
    fs::create_directory(install_);
    machine_key("").set_string("TargetDir", install_.string());
    for (const char* built : {TX_A2, TX_B3, TX_OVERLONG, TX_FAILING, TX_INCOMPLETE})
      fs::copy_file(built, install_ / installed(built));
  }

  // Names libraries as subkeys, in this order of names.
  static void name_libraries(const std::vector<std::string>& files) {
    for (const std::string& file : files) user_key("Transformations\\" + file);
  }

  fs::path install_;

  // The forms of a filled buffer, checking that every text lies inside it.
  static std::vector<Form> forms_of(const Enumeration& e, std::size_t records) {
    std::vector<Form> forms;
    const char* begin = reinterpret_cast<const char*>(e.buffer.data());
    const char* end = begin + e.buffer.size();
    for (std::size_t i = 0; i < records; ++i) {
      const auto& record = e.record<TxFormRecord>(i);
      for (const char* text : {record.DllName, record.FormText}) {
        EXPECT_TRUE(text >= begin + records * sizeof(TxFormRecord) && text < end);
        EXPECT_NE(std::memchr(text, 0, static_cast<std::size_t>(end - text)), nullptr);
      }
      forms.push_back({record.DllName, record.FormId, record.FormText});
    }
    return forms;
  }

  static uint32_t text_bytes(const std::vector<Form>& forms) {
    uint32_t bytes = 0;
    for (const Form& form : forms) bytes += static_cast<uint32_t>(form.dll_name.size() + form.text.size() + 2);
    return bytes;
  }
};

const std::vector<Form> kFiveForms = {
    {"libtx_a2", 100, "a2 form 0"}, {"libtx_a2", 101, "a2 form 1"}, {"libtx_b3", 100, "b3 form 0"},
    {"libtx_b3", 101, "b3 form 1"}, {"libtx_b3", 102, "b3 form 2"},
};

TEST_F(TransformationTest, LibrariesOfTwoAndThreeFormsGiveFiveRecords) {
  name_libraries({installed(TX_A2), installed(TX_B3)});
  Enumeration e = enumerate(qsaEnumTxformations);
  ASSERT_EQ(e.first, ResultCode::MoreData);
  ASSERT_EQ(e.second, ResultCode::Success);
  EXPECT_EQ(e.count, 2u);  // libraries, not records
  EXPECT_EQ(e.needed, 5 * sizeof(TxFormRecord) + text_bytes(kFiveForms));
  EXPECT_EQ(forms_of(e, 5), kFiveForms);
  EXPECT_EQ(qsaFindObject(ObjectKind::Transformation, 0), nullptr);
}

TEST_F(TransformationTest, LibrariesThatDoNotLoadAreLeftOut) {
  name_libraries({installed(TX_A2), installed(TX_B3), "libtx_missing.so", installed(TX_INCOMPLETE)});
  // A value named like a library that is not a text keeps that library from loading.
  user_key("Transformations\\" + installed(TX_FAILING));
  user_key("Transformations").set_dword(installed(TX_FAILING), 7);

  Enumeration e = enumerate(qsaEnumTxformations);
  ASSERT_EQ(e.second, ResultCode::Success);
  EXPECT_EQ(e.count, 2u);
  EXPECT_EQ(e.needed, 5 * sizeof(TxFormRecord) + text_bytes(kFiveForms));
  EXPECT_EQ(forms_of(e, 5), kFiveForms);
}

TEST_F(TransformationTest, WithoutTheRecordFormatOnlyTextsAreCounted) {
  ASSERT_EQ(qsaInitialize(1), ResultCode::Success);
  name_libraries({installed(TX_A2), installed(TX_B3)});
  Enumeration e = enumerate(qsaEnumTxformations);
  ASSERT_EQ(e.second, ResultCode::Success);
  EXPECT_EQ(e.needed, text_bytes(kFiveForms));
  EXPECT_EQ(e.count, 2u);
  for (std::byte b : e.buffer) ASSERT_EQ(b, kUntouched);
}

TEST_F(TransformationTest, ReportedLengthsAreClampedAndTextsTerminated) {
  name_libraries({installed(TX_FAILING), installed(TX_OVERLONG)});
  Enumeration e = enumerate(qsaEnumTxformations);
  ASSERT_EQ(e.second, ResultCode::Success);
  const std::vector<Form> written = {
      {"libtx_failing", 100, "failing form 0"},
      {"libtx_failing", 102, "failing form 2"},
      {"libtx_overlong", 100, std::string(1023, 'x')},
      {"libtx_overlong", 101, "ab"},
  };
  // The form without information keeps its counted place, as an empty record.
  EXPECT_EQ(e.needed, 5 * sizeof(TxFormRecord) + text_bytes(written));
  const auto& empty = e.record<TxFormRecord>(1);
  EXPECT_EQ(empty.DllName, nullptr);
  EXPECT_EQ(empty.FormText, nullptr);
  EXPECT_EQ(empty.FormId, 0u);

  std::vector<Form> forms;
  const auto all = forms_of(e, 1);
  forms.push_back(all[0]);
  // Records 2..4 follow the empty one.
  for (std::size_t i = 2; i < 5; ++i) {
    const auto& record = e.record<TxFormRecord>(i);
    forms.push_back({record.DllName, record.FormId, record.FormText});
  }
  EXPECT_EQ(forms, written);
}

// With a user identity set by a caller running as root, the user's hive names the libraries:
// only root's own files of the installation folder may run in that caller.
TEST_F(TransformationTest, LibrariesThatAUserNamesRunInRootOnlyWhenInstalledByRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  auto user = platform::testing::ensure_test_account("pellanor-t10a");
  ASSERT_TRUE(user);
  const std::string sid = platform::identity::sid_of_uid(user->uid);
  const std::string marker = installed(TX_MARKER);
  auto place = [&](const fs::path& file, fs::perms mode) {
    fs::copy_file(TX_MARKER, file);
    fs::permissions(file, mode);
  };
  place(install_ / marker, fs::perms(0755));
  fs::create_directory(root_ / "elsewhere");
  place(root_ / "elsewhere" / marker, fs::perms(0755));
  place(install_ / "libtx_users.so", fs::perms(0755));
  ASSERT_EQ(::chown((install_ / "libtx_users.so").c_str(), user->uid, user->gid), 0);
  place(install_ / "libtx_writable.so", fs::perms(0775));
  fs::create_symlink(root_ / "elsewhere" / marker, install_ / "libtx_link.so");

  struct Case {
    std::string name;
    bool runs;
  };
  const Case cases[] = {
      {(root_ / "elsewhere" / marker).string(), false},  // a path
      {"../elsewhere/" + marker, false},
      {"..", false},
      {"libtx_users.so", false},     // the user's own file
      {"libtx_writable.so", false},  // a file the group may change
      {"libtx_link.so", false},      // a link out of the folder
      {marker, true},
  };
  const std::string transformations = sid + "\\Software\\Corvane\\Pellanor\\Transformations";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    reg::RegKey key;
    ASSERT_EQ(reg::create_key(reg::RootKey::Users, transformations, key), reg::Status::Ok);
    ASSERT_EQ(key.delete_tree(""), reg::Status::Ok);
    ASSERT_EQ(key.create(c.name, key), reg::Status::Ok);
    const fs::path mark = root_ / ("mark-" + std::to_string(i));
    ::setenv("PELLANOR_TX_MARK", mark.c_str(), 1);
    ASSERT_EQ(qsaSetUserSid(sid.c_str()), 1);
    Enumeration e = enumerate(qsaEnumTxformations);
    qsaSetUserSid(nullptr);
    ::unsetenv("PELLANOR_TX_MARK");
    EXPECT_EQ(fs::exists(mark), c.runs);
    EXPECT_EQ(e.count, c.runs ? 1u : 0u);
  }
}

struct CountCase {
  const char* name;
  uint32_t job;
  const char* transformations;  // of queue 0x20; none: the job's queue does not exist
  ResultCode result;
  uint32_t count;
};

TEST_F(TransformationTest, AJobCountsTheTransformationsOfItsQueue) {
  const CountCase cases[] = {
      {"no transformation", 0x10, "", ResultCode::Success, 0},
      {"one", 0x10, "libtx_a2.so", ResultCode::Success, 1},
      {"two", 0x10, "libtx_a2.so;libtx_b3.so", ResultCode::Success, 2},
      {"a trailing separator", 0x10, "libtx_a2.so;", ResultCode::Success, 2},
      {"the queue is gone", 0x10, nullptr, ResultCode::UnknownObject, 0xDEADBEEF},
      {"job 0", 0, "libtx_a2.so", ResultCode::UnknownObject, 0xDEADBEEF},
      {"an unknown job", 0x11, "libtx_a2.so", ResultCode::UnknownObject, 0xDEADBEEF},
  };
  user_key("Jobs\\00000010").set_dword("QueueID", 0x20);
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    user_key("Queues").delete_tree("00000020");
    if (c.transformations) user_key("Queues\\00000020").set_string("Transformations", c.transformations);
    uint32_t count = 0xDEADBEEF;
    EXPECT_EQ(qsaHasTxformations(c.job, &count), c.result);
    EXPECT_EQ(count, c.count);
  }
}

}  // namespace
}  // namespace spoolcore::testing
