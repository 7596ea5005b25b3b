#pragma once
// Creating a job: the spool copy, a new identifier and the job key with its values.

#include <cstdint>
#include <string>
#include <string_view>

namespace spoolcore {

// The new job's id; 0 when no job was created (no such queue, no spool copy, no key), in which
// case no spool copy and no key are left behind, and `failure` (when given) says what is
// wrong and what mends it.
std::uint32_t create_job(std::string_view file_path, std::uint32_t queue_id, std::string_view document_name,
                         std::uint32_t copies = 1, std::string* failure = nullptr);

}  // namespace spoolcore
