#pragma once
// A private scheduler's ServerBin with the system's own programs linked in: the filters, the
// driver and device programs (PPDs of drv:/// models, `lpinfo -v`) and the backends. What a
// test installs itself (our backend) is a real file beside them.

#include <filesystem>
#include <string>

#include "testing/private_cupsd.h"

namespace platform::testing {

inline constexpr const char* kSystemServerBin = "/usr/lib/cups";

inline void link_system_programs(const PrivateCupsd& cupsd) {
  namespace fs = std::filesystem;
  const fs::path bin = cupsd.folder() / "bin";
  for (const char* sub : {"filter", "backend", "daemon", "driver"}) {
    const fs::path system = fs::path(kSystemServerBin) / sub;
    fs::create_directories(bin / sub);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(system, ec))
      if (!fs::exists(bin / sub / entry.path().filename()))
        fs::create_symlink(entry.path(), bin / sub / entry.path().filename());
  }
}

}  // namespace platform::testing
