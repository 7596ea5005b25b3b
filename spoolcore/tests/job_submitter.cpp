// A second and third process for the tests: submits a file many times, records many status
// entries for one job, fetches a job's task-manager record many times or saves a queue many
// times, through libspoolcore.so as any program of the system does.
// It starts its work only once the file named by its first argument exists, so that two of
// them run at the same moment.
//
//   spoolcore_job_submitter <go-file> submit <file> <queue id> <count>
//   spoolcore_job_submitter <go-file> status <job id> <count>
//   spoolcore_job_submitter <go-file> record <job id> <count>
//   spoolcore_job_submitter <go-file> save-queue <queue id> <count>
//
// Exit code 0 when every call succeeded.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "spoolcore/spoolcore.h"

int main(int argc, char** argv) {
  if (argc < 5) return 64;
  const std::filesystem::path go = argv[1];
  const std::string mode = argv[2];
  if (qsaInitialize(QSA_API_VERSION) != ResultCode::Success) return 65;
  while (!std::filesystem::exists(go)) std::this_thread::sleep_for(std::chrono::milliseconds(1));

  const std::string me = std::to_string(::getpid());
  int failures = 0;
  if (mode == "submit" && argc == 6) {
    const auto queue = static_cast<uint32_t>(std::strtoul(argv[4], nullptr, 0));
    const int count = std::atoi(argv[5]);
    for (int i = 0; i < count; ++i) {
      const std::string name = me + "-" + std::to_string(i);
      if (qsaAddJobEx(argv[3], queue, name.c_str()) != ResultCode::Success) ++failures;
    }
  } else if (mode == "status") {
    const auto job = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0));
    const int count = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i) {
      const std::string text = me + "-" + std::to_string(i);
      qsaSetJobStatus(job, 0, StatusCategory::Information, 1000, text.c_str());
    }
  } else if (mode == "record") {
    // Every record that is built moves a round-robin queue on, also one that then fails.
    const auto job = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0));
    const int count = std::atoi(argv[4]);
    std::vector<std::byte> buffer(1 << 16);
    for (int i = 0; i < count; ++i) {
      uint32_t needed = 0;
      const ResultCode result = qsaTMGetJob(job, buffer.data(), static_cast<uint32_t>(buffer.size()), &needed);
      if (result != ResultCode::Success && result != ResultCode::Failure) ++failures;
    }
  } else if (mode == "save-queue") {
    const auto queue = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 0));
    const int count = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i) {
      const std::string name = me + "-" + std::to_string(i);
      const QueueRecord record{queue, name.c_str(), 1, QSA_DEST_ROUND_ROBIN, 0, 0, 0, 1, "", "A;B;C;D;E;F;G", ""};
      if (qsaModQueue(queue, &record, ModOperation::Modify) != ResultCode::Success) ++failures;
    }
  } else {
    return 64;
  }
  qsaDeInitialize();
  if (failures) std::fprintf(stderr, "%d calls failed\n", failures);
  return failures ? 1 : 0;
}
