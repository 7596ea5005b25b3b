// The export and import commands with the user's answers given by the test.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "deskpane/config_transfer/transfer_dialogs.h"
#include "deskpane/tests/library_fixture.h"

namespace deskpane {
namespace {

namespace fs = std::filesystem;
namespace reg = platform::registry;

class TransferDialogsTest : public testing::LibraryTest {
 protected:
  TransferPrompts prompts(const fs::path& file, bool agree) {
    const QString name = QString::fromStdString(file.string());
    return {.save_file = [name] { return std::optional<QString>(name); },
            .open_file = [name] { return std::optional<QString>(name); },
            .confirm_import = [agree](const QString&) { return agree; },
            .show_error = [this](const QString& text) { errors_.push_back(text.toStdString()); }};
  }
  static bool queue_stored() {
    reg::RegKey key;
    return reg::open_key(reg::RootKey::CurrentUser, std::string(testing::kProduct) + "\\Queues\\00000001",
                         reg::Access::Read, key) == reg::Status::Ok;
  }
  std::vector<std::string> errors_;
};

TEST_F(TransferDialogsTest, AnImportHappensOnlyWhenTheUserAgreesAndASoundFileComes) {
  const fs::path file = root_ / "config.reg";
  std::ofstream(file) << "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Corvane\\Pellanor\\Queues\\00000001]\r\n"
                         "@=\"Office\"\r\n";
  EXPECT_TRUE(import_configuration(prompts(file, false)));
  EXPECT_FALSE(queue_stored());
  EXPECT_TRUE(errors_.empty());

  EXPECT_TRUE(import_configuration(prompts(file, true)));
  EXPECT_TRUE(queue_stored());
  EXPECT_TRUE(errors_.empty());

  TransferPrompts cancelled = prompts(file, true);
  cancelled.open_file = [] { return std::optional<QString>(); };
  EXPECT_FALSE(import_configuration(cancelled));

  std::ofstream(file, std::ios::app) << "\"Port\"=dword:1\r\n";
  EXPECT_TRUE(import_configuration(prompts(file, true)));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_NE(errors_.front().find("line 5: the value \"Port\" is not part of a configuration"), std::string::npos)
      << errors_.front();
}

TEST_F(TransferDialogsTest, AnExportReplacesTheFileWholeOrReportsWhyNot) {
  add_queue("Office");
  const fs::path file = root_ / "PLConfig.reg";
  std::ofstream(file) << "older content that is longer than nothing";
  TcvnObjectMgr cache;
  export_configuration(cache, prompts(file, true));
  std::stringstream written;
  written << std::ifstream(file).rdbuf();
  EXPECT_EQ(written.str().rfind("REGEDIT4\r\n", 0), 0u);
  EXPECT_NE(written.str().find("@=\"Office\"\r\n"), std::string::npos);
  EXPECT_TRUE(errors_.empty());

  export_configuration(cache, prompts(root_ / "missing" / "PLConfig.reg", true));
  ASSERT_EQ(errors_.size(), 1u);
  EXPECT_EQ(errors_.front().rfind("Cannot write ", 0), 0u) << errors_.front();
}

}  // namespace
}  // namespace deskpane
