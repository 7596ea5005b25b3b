#pragma once
// The pages of the virtual printer port wizard in their order, with where Back leads from each
// and the text of the Next button. Navigation reads this table; Back never follows history.

#include <array>
#include <optional>
#include <string_view>

namespace deskpane {

enum class WizardPage { Start, UpdateOrAdd, Name, Hosts, HostInfo, SlpOptions };

struct WizardPageRow {
  WizardPage page;
  std::string_view caption;
  std::optional<WizardPage> back;  // nothing: Back is disabled
  std::string_view next_text;
};

inline constexpr std::array<WizardPageRow, 6> kWizardPages{{
    {WizardPage::Start, "Add VPrinter Start", std::nullopt, "Next >"},
    {WizardPage::UpdateOrAdd, "Update or Add VPrinter", WizardPage::Start, "Next >"},
    {WizardPage::Name, "Get VPrinter Name", WizardPage::UpdateOrAdd, "Next >"},
    {WizardPage::Hosts, "VPrinter Hosts", WizardPage::Name, "Next >"},
    {WizardPage::HostInfo, "Host Info", WizardPage::Hosts, "Finished"},
    {WizardPage::SlpOptions, "SLP Options", WizardPage::Name, "Finished"},
}};

inline constexpr const WizardPageRow& page_row(WizardPage page) { return kWizardPages[static_cast<int>(page)]; }

// The page with the caption; nothing when no page has it.
[[nodiscard]] inline std::optional<WizardPage> page_by_caption(std::string_view caption) {
  for (const WizardPageRow& row : kWizardPages) {
    if (row.caption == caption) return row.page;
  }
  return std::nullopt;
}

}  // namespace deskpane
