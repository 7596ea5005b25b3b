// A server library for the registration tests: DllRegisterServer leaves a file named
// "<MARKER_NAME>-<effective uid>" in the folder $REGSVR_TEST_MARKERS, so that a test sees whose
// code ran and as whom. Built twice: as the administrator's library and as another user's.

#include <cstdint>
#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <unistd.h>

extern "C" __attribute__((visibility("default"))) std::int32_t DllRegisterServer() {
  const char* folder = std::getenv("REGSVR_TEST_MARKERS");
  if (folder == nullptr) return 1;
  const std::string marker = std::string(folder) + "/" + MARKER_NAME + "-" + std::to_string(::geteuid());
  const int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd >= 0) ::close(fd);
  return 0;
}
