#pragma once
// The texts of the properties dialog's general page.

#include <cstdint>
#include <string>
#include <string_view>

namespace deskpane {

// Whole up to 44 characters; longer names as their first 4, "..." and their last 44.
std::string shown_job_name(std::string_view name);
// The state word; " (Has Warnings)" follows when the job has warnings.
std::string job_state_text(std::uint32_t completion_status);

}  // namespace deskpane
