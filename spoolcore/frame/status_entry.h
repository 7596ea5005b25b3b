#pragma once
// One status entry as a caller made it, with the time it was made: what a run of entries made
// together holds until it is written.

#include <cstdint>
#include <string>

#include "spoolcore/spoolcore.h"

namespace spoolcore {

struct StatusEntry {
  std::uint32_t job_id = 0;
  std::uint32_t extra = 0;
  StatusCategory category = StatusCategory::Information;
  std::uint32_t code = 0;
  std::string text;
  std::uint32_t time = 0;  // wall-clock seconds
};

}  // namespace spoolcore
