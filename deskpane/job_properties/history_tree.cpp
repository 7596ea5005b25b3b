/*
 * Builds the properties dialog's history tree from a job's status entries. Each entry that passes
 * the filter goes under its host's node and gets its text and parameter lines. The entry then
 * updates that node's icon, so the node ends up showing how the job went on that host.
 */
#include "deskpane/job_properties/history_tree.h"

#include <algorithm>

#include "deskpane/gen_funcs/gen_funcs.h"
#include "deskpane/status_line/status_text.h"
#include "spoolcore/spoolcore.h"

namespace deskpane {
namespace {

constexpr int kHostIcon = 0;
constexpr int kGeneralIcon = 10;

bool filtered_out(const HistoryEntry& entry, const HistoryFilter& filter) {
  // Only information and diagnostic entries can be hidden; warnings and progress always show.
  return (entry.category == StatusCategory::Information && !filter.information) ||
         (entry.category == StatusCategory::Diagnostic && !filter.diagnostic);
}

bool is_progress(const HistoryEntry& entry, std::uint32_t code) {
  return entry.category == StatusCategory::Progress && entry.code == code;
}

int entry_icon(const HistoryEntry& entry) {
  if (entry.category == StatusCategory::Warning) return 8;
  if (is_progress(entry, QSA_PROGRESS_FAILED)) return 9;
  return 7;
}

// The host node's picture after an entry: warnings, start, success and failure leave a mark.
int next_host_icon(int icon, const HistoryEntry& entry) {
  if (entry.category == StatusCategory::Warning) {
    // A warning moves an unmarked host picture (0 to 2) to its warning variant (4 to 6), and moves
    // the general node from 10 to 11.
    if (icon >= 0 && icon <= 2) return icon + 4;
    if (icon == kGeneralIcon) return 11;
  }
  // Trace: 0, started gives 1, succeeded gives 2; with a warning before the start, the path is 0,
  // 4, 5, 6.
  if (is_progress(entry, QSA_PROGRESS_STARTED) && (icon == 0 || icon == 4)) return icon + 1;
  if (is_progress(entry, QSA_PROGRESS_SUCCEEDED) && (icon == 1 || icon == 5)) return icon + 1;
  // A failure replaces any host picture, warning variants included, with 3.
  if (is_progress(entry, QSA_PROGRESS_FAILED) && icon >= 0 && icon <= 6) return 3;
  return icon;
}

HistoryHost& host_node(std::vector<HistoryHost>& tree, std::uint32_t host, const HostNameLookup& host_name) {
  const auto found =
      std::find_if(tree.begin(), tree.end(), [host](const HistoryHost& node) { return node.host == host; });
  if (found != tree.end()) return *found;
  // Without a lookup, or for a host it does not know, the node reads "<Unknown Destination>". Host
  // 0 always finds the general node first.
  const auto name = host_name ? host_name(host) : std::nullopt;
  tree.push_back({host, name.value_or("<Unknown Destination>"), kHostIcon, {}});
  return tree.back();
}

}  // namespace

std::string history_line_text(const HistoryEntry& entry, StatusParameters& parameters) {
  // Progress 5 and 6 have no words of their own here.
  if (entry.category == StatusCategory::Progress &&
      (entry.code == 5 || entry.code == QSA_PROGRESS_AWAITING_DESTINATION))
    return {};
  return strip_control_chars(decode_status_entry(entry.category, entry.code, parameters));
}

std::vector<HistoryHost> build_history_tree(const std::vector<HistoryEntry>& history, const HistoryFilter& filter,
                                            const HostNameLookup& host_name) {
  std::vector<HistoryHost> tree{{0, "General Job Status", kGeneralIcon, {}}};
  for (const HistoryEntry& entry : history) {
    if (filtered_out(entry, filter)) continue;
    HistoryHost& parent = host_node(tree, entry.host, host_name);
    StatusParameters parameters = split_lines(entry.text);
    // The text is made before the parameters are copied because the message may use up the first
    // parameter, which must not then appear as a child line.
    HistoryLine line{history_line_text(entry, parameters), entry_icon(entry), {}};
    for (const std::string& parameter : parameters) line.parameters.push_back(strip_control_chars(parameter));
    parent.lines.push_back(std::move(line));
    parent.icon = next_host_icon(parent.icon, entry);
  }
  return tree;
}

}  // namespace deskpane
