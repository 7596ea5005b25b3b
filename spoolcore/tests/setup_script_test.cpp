// The installation's registry script: the two protocols as the wizards and the task manager
// need them, read back through the library.

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "platform/registry/regscript.h"
#include "spoolcore/tests/spoolcore_fixture.h"

namespace spoolcore::testing {
namespace {

// The fields that follow an option's name, kept as raw text: its label, its kind, its allowed
// values and its default (`fallback`).
struct OptionDefinition {
  std::string label, kind, values, fallback;
};

// name;label;kind;values;default; items, each ended by ".", as the management program reads them.
std::map<std::string, OptionDefinition> definitions_of(const std::string& text) {
  // Keyed by option name; a name given twice fails the test, and the later item then replaces the
  // earlier one.
  std::map<std::string, OptionDefinition> options;
  std::stringstream items(text);
  std::string item;
  // Splitting at "." gives one item per option; an empty piece, from two dots in a row or a
  // leading dot, is skipped.
  while (std::getline(items, item, '.')) {
    if (item.empty()) continue;
    std::vector<std::string> fields;
    std::stringstream parts(item);
    std::string field;
    while (std::getline(parts, field, ';')) fields.push_back(field);
    EXPECT_EQ(fields.size(), 5u) << item;
    EXPECT_EQ(item.back(), ';') << item;
    // Padding or cutting to five keeps the indexing below in range for a malformed item, whose
    // failure the checks above have already recorded.
    fields.resize(5);
    EXPECT_FALSE(options.contains(fields[0])) << "twice: " << fields[0];
    options[fields[0]] = {fields[1], fields[2], fields[3], fields[4]};
  }
  return options;
}

// Empty text gives no parts, and a trailing separator gives no empty last part.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream stream(text);
  std::string part;
  while (std::getline(stream, part, separator)) parts.push_back(part);
  return parts;
}

// Every option has a label, a known kind, and a default that its kind allows.
void expect_sound(const std::map<std::string, OptionDefinition>& options) {
  for (const auto& [name, option] : options) {
    EXPECT_FALSE(option.label.empty()) << name;
    // Kind "L" is a list: the default must be one of the comma-separated choices. With values
    // "on,off", a default of "off" passes and "yes" fails.
    if (option.kind == "L") {
      std::vector<std::string> choices = split(option.values, ',');
      EXPECT_NE(std::find(choices.begin(), choices.end(), option.fallback), choices.end()) << name;
    } else if (option.kind == "N") {
      // Kind "N" is an inclusive "min,max" range. A non-numeric bound or default makes std::stol
      // throw, and an ASSERT failure here returns from expect_sound, leaving the remaining options
      // unchecked.
      std::vector<std::string> range = split(option.values, ',');
      ASSERT_EQ(range.size(), 2u) << name;
      const long value = std::stol(option.fallback);
      EXPECT_LE(std::stol(range[0]), value) << name;
      EXPECT_LE(value, std::stol(range[1])) << name;
    } else {
      // Any other kind must be "S", which takes no values list.
      EXPECT_EQ(option.kind, "S") << name;
      EXPECT_EQ(option.values, "") << name;
    }
  }
}

// Names only, as an ordered set, so the comparisons below ignore the order of the items in the
// script.
std::set<std::string> names_of(const std::map<std::string, OptionDefinition>& options) {
  std::set<std::string> names;
  for (const auto& entry : options) names.insert(entry.first);
  return names;
}

TEST_F(SpoolcoreTest, SetupScriptDefinesBothProtocolsWithEveryOptionTheTaskManagerReads) {
  // The whole script is imported into this test's private registry, and the first import error, if
  // any, is shown.
  std::ifstream file(SPOOLCORE_SETUP_SCRIPT);
  std::stringstream script;
  script << file.rdbuf();
  std::vector<std::string> errors;
  ASSERT_EQ(reg::import_script(script.str(), errors), reg::Status::Ok) << (errors.empty() ? "" : errors.front());

  // Size call first, then the fetch. The protocols are expected with LPR/LPD at index 0 (Id 1) and
  // the other at index 1 (Id 2).
  Enumeration e = enumerate(qsaEnumProtocols);
  ASSERT_EQ(e.second, ResultCode::Success);
  ASSERT_EQ(e.count, 2u);
  const ProtocolRecord& lpd = e.record<ProtocolRecord>(0);
  const ProtocolRecord& pjl = e.record<ProtocolRecord>(1);
  EXPECT_EQ(lpd.Id, 1u);
  EXPECT_STREQ(lpd.Name, "LPR/LPD");  // the wizard compares this name
  EXPECT_EQ(lpd.Port, 515u);
  EXPECT_EQ(pjl.Id, 2u);
  EXPECT_EQ(pjl.Port, 9100u);

  auto lpd_options = definitions_of(lpd.NameValueDefs);
  expect_sound(lpd_options);
  EXPECT_EQ(
      names_of(lpd_options),
      (std::set<std::string>{
          "LPDAN_queue_name", "LPDAN_reverse_order", "LPDAN_ctl_file_ack", "LPDAN_data_file_ack", "LPDAN_relax_af_inet",
          "LPDAN_local_base", "LPDAN_local_ceil",    "LPDAN_state_args",   "LPDAN_delete_args",   "AN_agent",
          "LPDAN_job_desc",   "AN_print_banner",     "AN_banner_class",    "AN_banner_user",      "AN_indent_count",
          "AN_email",         "LPDAN_job_as_title",  "LPDAN_pr_title",     "AN_page_width",       "LPDAN_s_font",
          "LPDAN_b_font",     "LPDAN_print_format"}));
  // The wizard's option grid for dynamic queues shows its first row as not applicable.
  EXPECT_TRUE(std::string(lpd.NameValueDefs).starts_with("LPDAN_queue_name;"));
  // The remaining options are checked through their kind only; this default alone is pinned.
  EXPECT_EQ(lpd_options["LPDAN_queue_name"].fallback, "lp");  // a valid, blank-free default

  auto pjl_options = definitions_of(pjl.NameValueDefs);
  expect_sound(pjl_options);
  EXPECT_EQ(names_of(pjl_options),
            (std::set<std::string>{"JDAN_device_status", "JDAN_job_status", "JDAN_page_status", "JDAN_variables",
                                   "JDAN_opmsg", "JDAN_personality", "AN_print_banner", "AN_banner_user",
                                   "AN_banner_class", "AN_source_name"}));
}

}  // namespace
}  // namespace spoolcore::testing
