// The library frame: initialisation, the user identity, the installation folder, the
// registered messages and the error box.

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <set>

#include <sys/stat.h>

#include "platform/ipc/registered_message.h"
#include "platform/msgbox/msgbox.h"
#include "spoolcore/frame/error_box.h"
#include "spoolcore/frame/process_state.h"
#include "spoolcore/tests/spoolcore_fixture.h"

namespace spoolcore::testing {
namespace {

// SpoolPath is read when a store opens. A second initialize without a de-initialize keeps the
// first value; after one, the next initialize reads the path again.
TEST_F(SpoolcoreTest, InitializeTwiceReadsSpoolPathOncePerStore) {
  user_key("").set_string("SpoolPath", "/srv/first");
  qsaDeInitialize();
  ASSERT_EQ(qsaInitialize(QSA_API_VERSION), ResultCode::Success);
  EXPECT_EQ(process_state().spool_folder, "/srv/first");

  user_key("").set_string("SpoolPath", "/srv/second");
  ASSERT_EQ(qsaInitialize(QSA_API_VERSION), ResultCode::Success);
  EXPECT_EQ(process_state().spool_folder, "/srv/first");

  EXPECT_EQ(qsaDeInitialize(), ResultCode::Success);
  // Tracing still succeeds with no store, though enumerating queues fails.
  EXPECT_EQ(qsaTrace(), ResultCode::Success);
  uint32_t needed, count;
  EXPECT_EQ(qsaEnumQueues(nullptr, 0, &needed, &count), ResultCode::Failure);  // no store
  ASSERT_EQ(qsaInitialize(QSA_API_VERSION), ResultCode::Success);
  EXPECT_EQ(process_state().spool_folder, "/srv/second");
}

TEST_F(SpoolcoreTest, HostNameIsReadFromTheUserRoot) {
  // With no HostName value, the placeholder is returned.
  EXPECT_EQ(read_host_name(), "<unknown>");
  user_key("").set_string("HostName", "ws1");
  EXPECT_EQ(read_host_name(), "ws1");
}

// Every user submits into the spool folder: it is made for all (1733) whatever the umask, and
// one made otherwise (by an older set-up, say) is used but reported, once per process.
TEST_F(SpoolcoreTest, InitializeCreatesTheSpoolFolderForEveryUserAndReportsAnotherOnce) {
  const std::filesystem::path installation = root_ / "install";
  std::filesystem::create_directory(installation);
  machine_key("").set_string("TargetDir", installation.string());
  auto boxes = std::make_shared<platform::msgbox::RecordingProvider>();
  platform::msgbox::set_provider(boxes);
  // Under umask 077 the plain creation would give 0700, so 01733 shows the mode is set explicitly.
  const mode_t old_umask = ::umask(077);
  ASSERT_EQ(qsaInitialize(QSA_API_VERSION), ResultCode::Success);
  ::umask(old_umask);
  struct stat info {};
  ASSERT_EQ(::stat((installation / "Spool").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 01733u);
  EXPECT_TRUE(boxes->boxes().empty());

  std::filesystem::permissions(installation / "Spool", std::filesystem::perms(0755));
  // Two initializes with a 0755 folder give a single warning box, and the folder's mode is left as
  // found.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(qsaInitialize(QSA_API_VERSION), ResultCode::Success);
  platform::msgbox::set_provider(nullptr);
  ASSERT_EQ(boxes->boxes().size(), 1u);
  EXPECT_EQ(boxes->boxes()[0].icon, platform::msgbox::Icon::Warning);
  EXPECT_NE(boxes->boxes()[0].text.find("mode 0755"), std::string::npos) << boxes->boxes()[0].text;
  ASSERT_EQ(::stat((installation / "Spool").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);  // used as it is
}

struct SidCase {
  const char* sid;
  uint8_t result;
};

// Every row starts from an accepted SID, so a rejected one also shows that rejection clears the
// flag. Only the exact forms are accepted: no leading zero, no uid 0, no path parts, no lowercase.
TEST_F(SpoolcoreTest, OnlyUserSidsBecomeTheUserRoot) {
  const SidCase cases[] = {
      {nullptr, 0},
      {"", 0},
      {"S-1-5-18", 1},
      {"S-1-22-1-1000", 1},
      {"S-1-22-1-01000", 0},
      {"S-1-22-2-1000", 0},
      {"S-1-22-1-0", 0},
      {"..\\S-1-5-18", 0},
      {"S-1-22-1-1000\\Software", 0},
      {"s-1-5-18", 0},
  };
  for (const SidCase& c : cases) {
    ASSERT_EQ(qsaSetUserSid("S-1-5-18"), 1);
    EXPECT_EQ(qsaSetUserSid(c.sid), c.result) << (c.sid ? c.sid : "null");
    EXPECT_EQ(process_state().user_sid_set, c.result == 1) << (c.sid ? c.sid : "null");
  }
  ASSERT_EQ(qsaSetUserSid("S-1-5-18"), 1);
  ASSERT_EQ(qsaInitialize(QSA_API_VERSION), ResultCode::Success);
  // Every initialize clears the flag, even after an accepted SID.
  EXPECT_FALSE(process_state().user_sid_set);  // cleared by every initialisation
}

struct BasePathCase {
  const char* name;
  std::optional<std::string> target_dir;  // REG_SZ; nothing: no value
  uint32_t size;
  std::string expected;
};

// The size counts the NUL: /opt/pellanor has 13 characters, so 14 fits and 13 gives an empty
// string.
TEST_F(SpoolcoreTest, BasePathIsAlwaysTerminated) {
  const std::string long_folder = "/" + std::string(299, 'p');
  const BasePathCase cases[] = {
      {"plain", "/opt/pellanor", 260, "/opt/pellanor"},
      {"quoted", "\"/opt/pellanor\"", 260, "/opt/pellanor"},
      {"leading quote only", "\"/opt/pellanor", 260, "/opt/pellanor"},
      {"a quote alone", "\"", 260, ""},
      {"missing", std::nullopt, 260, ""},
      {"exactly fits", "/opt/pellanor", 14, "/opt/pellanor"},
      {"one byte short", "/opt/pellanor", 13, ""},
      {"longer than the caller's buffer", long_folder, 260, ""},
      {"long folder, large buffer", long_folder, 512, long_folder},
  };
  for (const BasePathCase& c : cases) {
    reg::RegKey product = machine_key("");
    product.delete_value("TargetDir");
    if (c.target_dir) product.set_string("TargetDir", *c.target_dir);
    // The 8 spare 'x' bytes after size catch any write past the stated length.
    std::vector<char> buffer(c.size + 8, 'x');
    EXPECT_EQ(qsaGetBasePath(buffer.data(), c.size), ResultCode::Success) << c.name;
    EXPECT_EQ(std::string(buffer.data()), c.expected) << c.name;
    // Everything from the end of the string up to size is zero-filled.
    for (uint32_t i = static_cast<uint32_t>(c.expected.size()); i < c.size; ++i) ASSERT_EQ(buffer[i], '\0') << c.name;
    for (uint32_t i = c.size; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], 'x') << c.name;
  }
  // A TargetDir stored as ExpandSz is not used, and gives an empty path.
  machine_key("").set_string("TargetDir", "/opt/pellanor", reg::ValueType::ExpandSz);
  char buffer[260];
  ASSERT_EQ(qsaGetBasePath(buffer, sizeof buffer), ResultCode::Success);
  EXPECT_STREQ(buffer, "");
}

// Each name must register the same number on every call, inside 0xC000 to 0xFFFF, and no two names
// may share a number.
TEST(RegisteredMessages, AreStableDistinctAndInRange) {
  using Getter = ResultCode (*)(uint32_t*);
  // Other programs register the same names themselves: each getter stands for its exact name.
  const std::pair<Getter, const char*> getters[] = {
      {qsaGetTMMessage, "QSA_TM_MESSAGE"},
      {qsaGetUIMessage, "QSA_UI_MESSAGE"},
      {qsaGetSLPMessage, "QSA_SLP_UI_MESSAGE"},
      {qsaGetDoSetupWizMessage, "QSA_DO_SETUP_WIZ_MESSAGE"},
      {qsaGetDoVPWizMessage, "QSA_DO_VP_WIZ_MESSAGE"},
  };
  std::set<uint32_t> seen;
  for (const auto& [get, name] : getters) {
    uint32_t first = 0, second = 0;
    ASSERT_EQ(get(&first), ResultCode::Success);
    ASSERT_EQ(get(&second), ResultCode::Success);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, platform::ipc::register_message(name)) << name;
    EXPECT_GE(first, 0xC000u);
    EXPECT_LE(first, 0xFFFFu);
    seen.insert(first);
  }
  EXPECT_EQ(seen.size(), std::size(getters));
}

TEST(ErrorBox, ShowsTheLastSystemErrorThroughTheProvider) {
  auto recorder = std::make_shared<platform::msgbox::RecordingProvider>();
  auto previous = platform::msgbox::set_provider(recorder);
  errno = ENOENT;
  // The box text is "SPOOLCORE::", the caller's text, " Error: " and strerror of the current
  // errno. A null text leaves nothing between the prefix and " Error: ".
  EXPECT_EQ(qsaDbgError("SetPrinter() from PWizard..."), 1);
  errno = EACCES;
  EXPECT_EQ(qsaDbgError(nullptr), 1);
  platform::msgbox::set_provider(previous);

  ASSERT_EQ(recorder->boxes().size(), 2u);
  EXPECT_EQ(recorder->boxes()[0].caption, "Spoolcore()");
  EXPECT_EQ(recorder->boxes()[0].text,
            "SPOOLCORE::SetPrinter() from PWizard... Error: " + std::string(std::strerror(ENOENT)));
  EXPECT_EQ(recorder->boxes()[1].text, "SPOOLCORE:: Error: " + std::string(std::strerror(EACCES)));
}

TEST(ErrorBox, TextFitsTheBoxAndUnknownCodesAreNamed) {
  // A 400-character text is cut so that the whole box text is 255 characters.
  EXPECT_EQ(error_box_text(std::string(400, 'p').c_str(), ENOENT).size(), 255u);
  // Automation codes are 0x80040201 to 0x8004FFFF, numbered from the first.
  const std::pair<uint32_t, const char*> codes[] = {
      {0x80040200u, "Unknown error 0x80040200"}, {0x80040201u, "IDispatch error #1"},
      {0x80040205u, "IDispatch error #5"},       {0x8004FFFFu, "IDispatch error #65023"},
      {0x80050000u, "Unknown error 0x80050000"}, {0x8007000Eu, "Unknown error 0x8007000E"},
  };
  // Example: 0x8004FFFF minus 0x80040200 is 65023. Codes outside the range print as "Unknown
  // error" with 8 uppercase hex digits.
  for (const auto& [code, text] : codes) EXPECT_EQ(system_error_text(static_cast<int>(code)), text) << code;
}

}  // namespace
}  // namespace spoolcore::testing
