// pellanor-history JOB: a job's status history as text, one entry a line with its time, with
// the messages of the status message table; exit code 1 for a job the user does not have. For
// the demo and for a user who wants to see what became of a job.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "common/peer_text.h"
#include "common/status_messages.h"
#include "platform/registry/registry.h"
#include "platform/text/locale_charset.h"
#include "spoolcore/private/record_buffer.h"
#include "spoolcore/private/store_keys.h"
#include "spoolcore/spoolcore.h"

namespace {

const char* category_name(std::uint32_t category) {
  switch (static_cast<StatusCategory>(category)) {
    case StatusCategory::Progress: return "Progress";
    case StatusCategory::Warning: return "Warning";
    case StatusCategory::Information: return "Information";
    case StatusCategory::Diagnostic: return "Diagnostic";
    case StatusCategory::Reset: return "Reset";
    case StatusCategory::Prompt: return "Prompt";
    default: return "Other";
  }
}

const char* progress_name(std::uint32_t code) {
  switch (static_cast<ProgressCode>(code)) {
    case ProgressCode::Started: return "Started";
    case ProgressCode::Transformed: return "Transformed";
    case ProgressCode::Succeeded: return "Succeeded";
    case ProgressCode::Cancelled: return "Cancelled";
    case ProgressCode::Failed: return "Failed";
    case ProgressCode::AwaitingDestination: return "Awaiting destination";
  }
  return "";
}

// The message with %1 replaced by the entry's text (the first parameter).
std::string message_of(std::uint32_t code, const char* text) {
  std::string message(pellanor::common::status_message_text(code));
  const std::string parameter = text ? std::string(text).substr(0, std::string(text).find("\r\n")) : "";
  if (const auto at = message.find("%1"); at != std::string::npos)
    message.replace(at, 2, parameter);
  else if (message.empty())
    message = parameter;
  return message;
}

// The job the argument names, when it is one of the user's: its id in hexadecimal as
// pellanor-reg and the status window show it ("6B20A135", "0x6B20A135"). Ids written in
// decimal by older scripts are still found when no job has the hexadecimal reading.
std::optional<std::uint32_t> job_named(const std::string& argument) {
  std::string digits = argument;
  const bool prefixed = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X');
  if (prefixed) digits.erase(0, 2);
  auto all = [&digits](int (*is)(int)) {
    return !digits.empty() && std::all_of(digits.begin(), digits.end(), [is](unsigned char c) { return is(c) != 0; });
  };
  auto known = [](std::uint32_t id) { return qsaFindObject(ObjectKind::Job, id) != nullptr; };
  if (digits.size() <= 8 && all(std::isxdigit)) {
    const auto hex = static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16));
    if (known(hex)) return hex;
  }
  if (!prefixed && digits.size() <= 10 && all(std::isdigit)) {
    const unsigned long long decimal = std::stoull(digits, nullptr, 10);
    if (decimal <= UINT32_MAX && known(static_cast<std::uint32_t>(decimal))) return static_cast<std::uint32_t>(decimal);
  }
  return std::nullopt;
}

// A text as one line of this terminal: stored texts may come from printers and servers, and the
// terminal sees no control byte, nor a byte that a terminal that is not UTF-8 reads as one.
std::string shown_line(std::string_view text) {
  static const bool kUtf8Terminal = platform::text::locale_uses_utf8();
  return kUtf8Terminal ? pellanor::common::one_line_text(text) : pellanor::common::ascii_line_text(text);
}

// Why the user's hive cannot be read, as pellanor-reg says it (locked by another process,
// damaged, with its file), when that is why a job was not found; nothing when it opens. The
// library reports only that it found nothing.
std::optional<std::string> hive_failure() {
  namespace reg = platform::registry;
  reg::RegKey key;
  const reg::Status status =
      reg::open_key(reg::RootKey::CurrentUser, spoolcore::store_keys::kProduct, reg::Access::Read, key);
  if (status == reg::Status::Busy || status == reg::Status::BadDatabase || status == reg::Status::IoError)
    return shown_line(reg::status_message(status));
  return std::nullopt;
}

// "2026-12-15 04:05:06", local time.
std::string local_time(std::uint32_t seconds) {
  const std::time_t when = seconds;
  std::tm parts{};
  char text[32] = "";
  if (::localtime_r(&when, &parts)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pellanor-history JOB (the job id in hexadecimal, as pellanor-reg shows it)\n");
    return 1;
  }
  qsaInitialize(QSA_API_VERSION);
  const auto job = job_named(argv[1]);
  if (!job) {
    if (const auto why = hive_failure())
      std::fprintf(stderr, "pellanor-history: your Pellanor settings cannot be read: %s\n", why->c_str());
    else
      std::fprintf(stderr, "pellanor-history: you have no job %s\n", shown_line(argv[1]).c_str());
    qsaDeInitialize();
    return 1;
  }
  const spoolcore::RecordBuffer buffer = spoolcore::fetch_records_for(qsaGetJobStatus, *job);
  if (!buffer.ok()) {
    const auto why = hive_failure();
    std::fprintf(stderr, "pellanor-history: cannot read the history of job %08X%s%s\n", *job, why ? ": " : "",
                 why ? why->c_str() : "");
    qsaDeInitialize();
    return 1;
  }
  for (const JobStatusEntry& e : buffer.records<JobStatusEntry>()) {
    const std::string what =
        shown_line(e.Category == QSA_CATEGORY_PROGRESS ? progress_name(e.Code) : message_of(e.Code, e.Text));
    std::printf("%s  %-11s %4u  %s%s\n", local_time(e.Time).c_str(), category_name(e.Category), e.Code, what.c_str(),
                e.Extra ? (" (host " + std::to_string(e.Extra) + ")").c_str() : "");
  }
  qsaDeInitialize();
  return 0;
}
