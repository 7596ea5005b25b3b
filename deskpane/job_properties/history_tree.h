#pragma once
// A job's status history as the properties dialog shows it: a tree whose first node is
// "General Job Status" (entries without a host), then one node per host in the order of first
// appearance, each with its entries and, under each entry, its parameter lines. Icons are
// indexes of the dialog's image list.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "deskpane/status_line/status_summary.h"
#include "deskpane/status_line/status_text.h"

namespace deskpane {

struct HistoryLine {
  std::string text;
  int icon = 0;
  std::vector<std::string> parameters;  // shown with icon kParameterIcon
};

struct HistoryHost {
  std::uint32_t host = 0;  // 0 for the general node
  std::string text;
  int icon = 0;
  std::vector<HistoryLine> lines;
};

inline constexpr int kParameterIcon = 10;

struct HistoryFilter {
  bool information = true;
  bool diagnostic = false;
};

using HostNameLookup = std::function<std::optional<std::string>(std::uint32_t host)>;

std::vector<HistoryHost> build_history_tree(const std::vector<HistoryEntry>& history, const HistoryFilter& filter,
                                            const HostNameLookup& host_name);

// The text of one entry in the properties dialog, control characters removed; the first
// parameter line is used up when the message takes it.
std::string history_line_text(const HistoryEntry& entry, StatusParameters& parameters);

}  // namespace deskpane
