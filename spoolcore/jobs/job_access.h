#pragma once
// Finding a job and changing it. Every change is one registry transaction over reading the
// job afresh from its key, changing it and writing it back, so that writers in different
// processes (task manager, management program, port monitor) never undo each other.

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/registry/registry.h"
#include "spoolcore/store/reg_job.h"

namespace spoolcore {

// The job as a lookup finds it (the last loaded job whose key spells the id); null when there
// is none or before qsaInitialize. It stays the store's until the store next loads.
const RegJob* find_job(std::uint32_t id);

enum class JobUpdate { Written, NoJob, Failed };

// Inside one transaction: loads the job of that key name afresh, calls `change` (which may
// also write other values of the same hive; false when one of those writes failed) and writes
// the job's fifteen values back. NoJob when the key is gone or the job no longer loads;
// Failed (nothing written) when a write or the commit failed.
JobUpdate update_job(std::string_view key_name, const std::function<bool(JobValues&)>& change);

}  // namespace spoolcore
