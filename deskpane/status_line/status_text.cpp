/*
 * Turns one status history entry into the status bar's text. The entry's parameter text is first
 * split into CR LF lines by split_lines, and decode_status_entry then looks the code up in the
 * local table for codes above 7. The printer status code is decoded from its PJL lines without
 * using any parameter up, while any other message fills its first placeholder and removes the
 * first parameter. The entry's category then decides the result: Warning, Information and
 * Diagnostic wrap the text in a quoted label, and Progress maps the code to a fixed word.
 */
#include "deskpane/status_line/status_text.h"

#include "common/status_messages.h"
#include "deskpane/status_line/status_table.h"
#include "spoolcore/spoolcore.h"

namespace deskpane {

namespace msg = pellanor::common::msg;

namespace {

StatusParameters split_lines_impl(std::string_view text) {
  StatusParameters lines;
  // Empty lines between breaks are kept, and only an empty tail is dropped: "a\r\n\r\nb" gives
  // {"a", "", "b"}, while "a\r\n" gives {"a"}.
  for (auto end = text.find("\r\n"); end != std::string_view::npos; end = text.find("\r\n")) {
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  if (!text.empty()) lines.emplace_back(text);
  return lines;
}

std::string line(const StatusParameters& parameters, std::size_t index) {
  // A missing line reads as empty, so too few parameters leave empty pieces in the text instead of
  // failing.
  return index < parameters.size() ? parameters[index] : std::string();
}

// The printer's PJL status (244). The prefix is the message up to its placeholder without the
// line break before it; a message without placeholder is its own prefix. No parameter is used up.
std::string decode_pjl_status(std::string_view message, const StatusParameters& parameters) {
  std::string_view prefix = message.substr(0, message.find("%1"));
  while (!prefix.empty() && (prefix.back() == '\n' || prefix.back() == '\r')) prefix.remove_suffix(1);
  std::string result(prefix);
  const std::string first = line(parameters, 0);
  const std::string second = line(parameters, 1);
  // The second line is checked for END before START, and both before the page form: with lines
  // {"x", "END", "y", "z"} the result is the prefix plus " End of Job, z".
  if (second == "END") return result + " End of Job, " + line(parameters, 3);
  if (second == "START") return result + " Start of Job: " + line(parameters, 2);
  if (first == "@PJL USTATUS PAGE") return result + " [ Page: " + second + " ]";
  // The first line without two characters at each end; a line of fewer than five gives nothing.
  const std::string inner = first.size() >= 5 ? first.substr(2, first.size() - 4) : std::string();
  return result + " " + inner;
}

// Only the first "%1" takes the first parameter; the text after it stays whole.
std::string fill_first_placeholder(std::string_view message, StatusParameters& parameters) {
  // Given "A %1 B %1" and parameters {"p", "q"}, the result is "A p B %1" and the parameters
  // become {"q"}.
  const auto place = message.find("%1");
  if (place == std::string_view::npos) return std::string(message);
  std::string detail(message.substr(0, place));
  // With no parameters the placeholder is simply dropped, and the text on either side of it is
  // joined.
  if (!parameters.empty()) {
    detail += parameters.front();
    parameters.pop_front();
  }
  detail += message.substr(place + 2);
  return detail;
}

std::string quoted(std::string_view label, const std::string& detail) {
  return std::string(label) + ": \"" + detail + "\"";
}

std::string progress_word(std::uint32_t code, const std::string& detail) {
  switch (code) {
    case QSA_PROGRESS_STARTED: return "Job started";
    case QSA_PROGRESS_TRANSFORMED: return "Job transformed";
    case QSA_PROGRESS_SUCCEEDED: return "Job succeeded";
    case QSA_PROGRESS_CANCELLED: return "Job cancelled";
    case QSA_PROGRESS_FAILED: return "Job failed";
    case 5: return {};
    case QSA_PROGRESS_AWAITING_DESTINATION: return "Awaiting Dyna Dest Selection";
    default: return quoted("General Progress", detail);
  }
}

}  // namespace

StatusParameters split_lines(std::string_view text) { return split_lines_impl(text); }

std::string decode_status_entry(StatusCategory category, std::uint32_t code, StatusParameters& parameters) {
  // Codes up to 7 never reach the table and leave the detail empty, so a Warning entry with such a
  // code shows Warning: "".
  const std::string_view message = code > 7 ? status_table_text(code) : std::string_view();
  std::string detail;
  if (!message.empty()) {
    detail = code == msg::kPrinterStatus ? decode_pjl_status(message, parameters)
                                         : fill_first_placeholder(message, parameters);
  }
  switch (category) {
    case StatusCategory::Warning: return quoted("Warning", detail);
    case StatusCategory::Information: return quoted("Information", detail);
    case StatusCategory::Diagnostic: return quoted("Diagnostic", detail);
    case StatusCategory::Progress: return progress_word(code, detail);
    // Any category other than the four handled above gives empty text.
    default: return {};
  }
}

}  // namespace deskpane
