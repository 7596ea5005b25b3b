#pragma once
// A private state root with an installation folder and spool folder, and the library opened
// on it: queues, destinations and hosts are made through the library's modify calls and jobs
// through its job calls, as the other programs make them.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/registry/registry.h"
#include "spoolcore/private/record_buffer.h"
#include "spoolcore/spoolcore.h"
#include "testing/state_root.h"

namespace deskpane::testing {

namespace fs = std::filesystem;
namespace reg = platform::registry;

inline constexpr const char* kProduct = "Software\\Corvane\\Pellanor";

class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (state_parent_)
      state_root_.emplace("deskpane", *state_parent_);
    else
      state_root_.emplace("deskpane");
    root_ = state_root_->path();
    ASSERT_FALSE(root_.empty());
    const fs::path install = root_ / "install";
    fs::create_directories(install / "Spool");
    fs::permissions(install / "Spool", fs::perms(01733));
    // A stand-in task manager that ends at once: the jobs keep the states the tests give them.
    std::ofstream(install / "jobwarden") << "#!/bin/sh\nexit 0\n";
    fs::permissions(install / "jobwarden", fs::perms::owner_all);
    reg::RegKey machine;
    ASSERT_EQ(reg::create_key(reg::RootKey::LocalMachine, kProduct, machine), reg::Status::Ok);
    machine.set_string("TargetDir", install.string());
    ASSERT_EQ(qsaInitialize(QSA_API_VERSION), ResultCode::Success);
  }

  void TearDown() override {
    qsaDeInitialize();
    state_root_.reset();
  }

  static std::uint32_t add_host(const std::string& name, const std::string& address) {
    HostRecord record{new_id(ObjectKind::Host), name.c_str(), address.c_str(), 30};
    EXPECT_EQ(qsaModHost(record.Id, &record, ModOperation::Add), ResultCode::Success);
    return record.Id;
  }

  static std::uint32_t add_destination(const std::string& name, std::uint32_t host) {
    DestinationRecord record{new_id(ObjectKind::Destination), name.c_str(), host, 1, 0, 0, ""};
    EXPECT_EQ(qsaModDestination(record.Id, &record, ModOperation::Add), ResultCode::Success);
    return record.Id;
  }

  static std::uint32_t add_queue(const std::string& name, const std::string& destinations = "",
                                 const std::string& options = "", std::uint32_t is_dynamic = 0) {
    QueueRecord record{new_id(ObjectKind::Queue), name.c_str(),   1, 0, 0, 0, is_dynamic, 1, "",
                       destinations.c_str(),      options.c_str()};
    EXPECT_EQ(qsaModQueue(record.Id, &record, ModOperation::Add), ResultCode::Success);
    return record.Id;
  }

  // A job whose history is (Started) and then the given Progress code, when not Started.
  std::uint32_t add_job(std::uint32_t queue, const std::string& document, std::uint32_t progress = 0) {
    const fs::path file = root_ / ("doc-" + std::to_string(++files_) + ".txt");
    std::ofstream(file) << "hello\n";
    const std::set<std::uint32_t> before = job_ids();
    EXPECT_EQ(qsaAddJobErr(file.string().c_str(), queue, document.c_str(), "made by the test"), ResultCode::Success);
    std::uint32_t job = 0;
    for (std::uint32_t id : job_ids()) {
      if (!before.count(id)) job = id;
    }
    EXPECT_NE(job, 0u);
    qsaSetJobStatus(job, 0, StatusCategory::Reset, 0, nullptr);
    if (progress != 0) qsaSetJobStatus(job, 0, StatusCategory::Progress, progress, nullptr);
    return job;
  }

  static std::set<std::uint32_t> job_ids() {
    std::set<std::uint32_t> ids;
    const spoolcore::RecordBuffer buffer = spoolcore::fetch_records(qsaEnumJobs);
    for (const JobRecord& record : buffer.records<JobRecord>()) ids.insert(record.Id);
    return ids;
  }

  static std::uint32_t new_id(ObjectKind kind) {
    std::uint32_t id = 0;
    EXPECT_EQ(qsaGetNewIdent(kind, &id), ResultCode::Success);
    return id;
  }

  static reg::RegKey user_key(const std::string& below) {
    reg::RegKey key;
    EXPECT_EQ(reg::create_key(reg::RootKey::CurrentUser, std::string(kProduct) + "\\" + below, key), reg::Status::Ok);
    return key;
  }

  std::optional<fs::path> state_parent_;  // where the state root is made; the test folder when unset
  std::optional<platform::testing::ScopedStateRoot> state_root_;
  fs::path root_;
  int files_ = 0;
};

}  // namespace deskpane::testing
