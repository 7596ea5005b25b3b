#pragma once
// The peak resident memory of this process (VmHWM). getrusage's ru_maxrss is not used: it keeps
// the high-water mark of the image before exec, so a child spawned by a large benchmark would
// report its parent's size.

#include <cstdlib>
#include <fstream>
#include <string>

namespace bench {

inline double peak_megabytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  }
  return 0;
}

}  // namespace bench
