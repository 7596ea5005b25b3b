#pragma once
// The task manager with its real destination pick on a real job library: the test publishes
// what the SLP client service would, and answers as the management program's picker does
// (the job's key, then TM_SLP_SELECTION).

#include <optional>
#include <string>
#include <vector>

#include "jobwarden/slp/slp_selection.h"
#include "jobwarden/slp/slp_values.h"
#include "jobwarden/tests/jobwarden_fixture.h"

namespace jobwarden::testing {

class SlpFixture {
 public:
  // What the SLP client service publishes; nothing removes its key.
  static void publish(const std::optional<std::string>& destinations, const std::string& attributes = "") {
    if (!destinations) {
      reg::delete_key_tree(reg::RootKey::LocalMachine, slp::kSlpKey);
      return;
    }
    reg::RegKey key;
    ASSERT_EQ(reg::create_key(reg::RootKey::LocalMachine, slp::kSlpKey, key), reg::Status::Ok);
    key.set_string(slp::kPrintDestinations, *destinations);
    key.set_string(slp::kPrintDestinationsAttrs, attributes);
  }
  // The picker's values in the job's key (DynaPick 0 picked, 1 cancelled).
  static void write_pick(std::uint32_t job, std::uint32_t pick, const std::string& destination) {
    reg::RegKey key = product_key(reg::RootKey::CurrentUser, "Jobs\\" + hex8(job));
    key.set_string("DynaDest", destination);
    key.set_dword("DynaPick", pick);
  }
  static std::string job_value(std::uint32_t job, const std::string& name) {
    std::string text;
    product_key(reg::RootKey::CurrentUser, "Jobs\\" + hex8(job)).get_string(name, text);
    return text;
  }
  // Prompt entries (category 5) of the job.
  static int prompts(std::uint32_t job) { return entries_like(job, {5, 7017, 0}); }
};

}  // namespace jobwarden::testing
