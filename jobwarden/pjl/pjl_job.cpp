/*
 * Builds what a PJL job sends to the printer: status option bits from the destination's
 * attributes, a quoted job name, an optional PCL banner page, and a goal tree that wraps the
 * document data. build_pjl_goals puts the opening UEL and @PJL line first, then the optional ECHO
 * and INFO VARIABLES goals, then the USTATUS commands. The job part follows: JOB, the optional
 * banner and OPMSG, the language switch, the data and EOJ. Last come USTATUSOFF, the closing UEL
 * and the end of the stream. When any status option is set, the job part and a status watcher are
 * held together in one goal set.
 */
#include "jobwarden/pjl/pjl_job.h"

#include <cctype>

#include "jobwarden/connection/transfer_goals.h"
#include "platform/text/utf8.h"

namespace jobwarden::pjl {

namespace {

// How much of the document name goes into the job name; MakePjlJobName passes it to within_bytes.
constexpr std::size_t kNameDocumentPart = 27;
const std::string kCrLf = "\r\n";

// Bytes 0x00 to 0x1F and DEL count as control bytes. The cast keeps bytes from 0x80 up, such as
// parts of UTF-8 characters, from reading as negative and being dropped.
bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

// Copies the text, leaving out each character for which drop is true; an empty text gives an empty
// result.
std::string without(const std::string& text, bool (*drop)(char)) {
  std::string out;
  for (char c : text)
    if (!drop(c)) out += c;
  return out;
}

std::unique_ptr<CGoal> text_goal(std::string text) { return std::make_unique<CTextSendGoal>(std::move(text)); }

// The universal exit language followed by an empty @PJL line, sent at the start, after a banner
// and after the data.
std::string uel_pjl() { return std::string(kUel) + "@PJL " + kCrLf; }

// The job between JOB and EOJ in send order. A banner is followed by UEL, @PJL and RESET before
// the data. Without a personality, the bare UEL takes the place of ENTER LANGUAGE. The note goal
// sits right after the data goal, so data_sent runs once the data is done and before the trailing
// UEL and EOJ.
std::unique_ptr<CGoal> job_part(const PjlJob& job, std::unique_ptr<CGoal> data, std::function<void()> data_sent) {
  auto part = std::make_unique<CGoalSequence>();
  part->append(text_goal("@PJL JOB NAME=" + job.name + kCrLf));
  if (!job.banner.empty()) {
    part->append(text_goal(job.banner));
    part->append(text_goal(uel_pjl()));
    part->append(text_goal("@PJL RESET" + kCrLf));
  }
  if (!job.opmsg.empty()) part->append(text_goal("@PJL OPMSG DISPLAY=\"" + job.opmsg + "\"" + kCrLf));
  part->append(
      text_goal(job.personality.empty() ? std::string(kUel) : "@PJL ENTER LANGUAGE=" + job.personality + kCrLf));
  part->append(std::move(data));
  part->append(std::make_unique<CNoteGoal>(std::move(data_sent)));
  part->append(text_goal(uel_pjl()));
  part->append(text_goal("@PJL EOJ NAME=" + job.name + kCrLf));
  return part;
}

// The status watcher is framed by the printer's USTATUS JOB START and END messages for this exact
// job name. Inside it is one match goal for each kind of status message the options switch on,
// plus one with an empty pattern when device status is on.
std::unique_ptr<CGoal> watcher(const PjlJob& job, const MessageSink& sink) {
  const std::uint8_t o = job.options;
  auto watcher = std::make_unique<CStatusFrameGoal>("@PJL USTATUS JOB\r\nSTART\r\nNAME=" + job.name,
                                                    "@PJL USTATUS JOB\r\nEND\r\nNAME=" + job.name, sink);
  // The job option's own reporter: the command text, which no printer message begins with.
  watcher->append(std::make_unique<CStatusMatchGoal>("@PJL USTATUS JOB = ON" + kCrLf, sink));
  if (o & PjlPageStatus) watcher->append(std::make_unique<CStatusMatchGoal>("@PJL USTATUS PAGE", sink));
  if (o & PjlDeviceOn) watcher->append(std::make_unique<CStatusMatchGoal>("@PJL USTATUS DEVICE", sink));
  if (o & PjlDeviceVerbose) watcher->append(std::make_unique<CStatusMatchGoal>("@PJL USTATUS DEVICE", sink));
  if (o & (PjlDeviceOn | PjlDeviceVerbose)) watcher->append(std::make_unique<CStatusMatchGoal>("", sink));
  return watcher;
}

}  // namespace

// Each attribute with the wanted value adds bits, and device and page status also turn job status
// on. Example: JDAN_device_status yes and JDAN_page_status yes give 1|4|8 = 13. Missing attributes
// or other values add nothing, so the result may be 0.
std::uint8_t status_options_of(const CAttributeList& attributes) {
  std::uint8_t options = 0;
  if (attributes.value_is("JDAN_device_status", "yes")) options |= PjlDeviceOn | PjlJobStatus;
  if (attributes.value_is("JDAN_device_status", "verbose")) options |= PjlDeviceVerbose | PjlJobStatus;
  if (attributes.value_is("JDAN_job_status", "yes")) options |= PjlJobStatus;
  if (attributes.value_is("JDAN_page_status", "yes")) options |= PjlPageStatus | PjlJobStatus;
  if (attributes.value_is("JDAN_variables", "yes")) options |= PjlVariables;
  return options;
}

// gmtime_r formats the time in UTC, so the text does not depend on the local time zone; the
// 64-byte buffer bounds the result.
std::string utc_text(std::time_t time) {
  std::tm parts{};
  gmtime_r(&time, &parts);
  char text[64] = {};
  std::strftime(text, sizeof text, "%c", &parts);
  return text;
}

// Example: say "hi" followed by CR LF becomes say hi.
std::string pjl_command_value(const std::string& text) {
  return without(text, [](char c) { return c == '"' || is_control(c); });
}

// The cleaned document name cut by within_bytes, a space, the UTC time, a space and the number,
// all inside double quotes. This makes one PJL string after NAME=, and JOB, EOJ, ECHO and the
// watcher's frame all use this same text.
std::string MakePjlJobName(const std::string& document, std::time_t now, int number) {
  const std::string clean = pjl_command_value(document);
  return "\"" + std::string(platform::text::within_bytes(clean, kNameDocumentPart)) + " " + utc_text(now) + " " +
         std::to_string(number) + "\"";
}

// A complete PJL job of its own that enters PCL and prints the Name, Host and Date lines, ending
// with a reset and the UEL. The inserts lose their control bytes, so no escape in a user or host
// name can start a command of its own.
std::string banner_page(const BannerInserts& inserts) {
  const std::string e = "\x1b";
  auto clean = [](const std::string& text) { return without(text, is_control); };
  // clang-format off
  return e + "%-12345X@PJL SET PAGEPROTECT=AUTO\n@PJL SET RESOLUTION=600\n@PJL ENTER LANGUAGE=PCL\n" +
         e + "E" + e + "*t600R" + e + "&u600D" + e + "*r0F" + e + "&l0O" + e + "&l0S" + e + "&l0H" + e +
         "&l2a8c1E" + e + "*p0x0Y" + e + "*c0t5760x7656Y" + e + "&l1X" +
         e + "%0BINPAIP0,0,127,127SC0,75,0,75,0WU1" + e + "%0A" +
         e + "*b0M" + e + "*p557Y" + e + "*p600X" + e + "(19U" + e + "(s16901t0b0s10v1PName:" + e + "*p900X" +
         clean(inserts.user) +
         e + "*p653Y" + e + "*p600XHost:" + e + "*p900X" + clean(inserts.job_class) +
         e + "*p748Y" + e + "*p600XDate:" + e + "*p900X" + clean(inserts.date) +
         e + "E" + e + "%-12345X";
  // clang-format on
}

// Assembles the whole conversation in send order. data and data_sent are moved into the single job
// part, so each is used there only.
std::unique_ptr<CGoal> build_pjl_goals(const PjlJob& job, std::unique_ptr<CGoal> data, MessageSink sink,
                                       std::function<void()> data_sent) {
  auto root = std::make_unique<CGoalSequence>();
  root->append(text_goal(uel_pjl()));
  // With PjlVariables, the ECHO carrying the job name and the INFO VARIABLES request go before any
  // status command.
  if (job.options & PjlVariables) {
    const std::string echo = "@PJL ECHO start " + job.name;
    root->append(std::make_unique<CEchoWaitGoal>(echo + kCrLf, sink));
    auto variables = std::make_unique<CGoalSet>();
    variables->append(std::make_unique<CEchoGoal>("@PJL INFO VARIABLES" + kCrLf, sink));
    root->append(std::move(variables));
  }
  const std::uint8_t o = job.options;
  // Any status bit turns watching on, but PjlVariables alone does not. Example: options 16 give
  // false, options 5 give true.
  const bool watched = (o & (PjlDeviceOn | PjlDeviceVerbose | PjlJobStatus | PjlPageStatus)) != 0;
  if (watched) {
    // USTATUS JOB is switched on whenever watching, because the watcher's frame is the JOB START
    // and END messages.
    std::string commands = "@PJL USTATUS JOB = ON" + kCrLf;
    if (o & PjlPageStatus) commands += "@PJL USTATUS PAGE = ON" + kCrLf;
    if (o & PjlDeviceOn) commands += "@PJL USTATUS DEVICE = ON" + kCrLf;
    if (o & PjlDeviceVerbose) commands += "@PJL USTATUS DEVICE = VERBOSE" + kCrLf;
    root->append(text_goal(commands));
    // The job part and the watcher are held by one goal set rather than placed one after the other
    // in the sequence.
    auto job_and_watcher = std::make_unique<CGoalSet>();
    job_and_watcher->append(job_part(job, std::move(data), std::move(data_sent)));
    job_and_watcher->append(watcher(job, sink));
    root->append(std::move(job_and_watcher));
  } else {
    root->append(job_part(job, std::move(data), std::move(data_sent)));
  }
  // USTATUSOFF is sent only when USTATUS was switched on above; the UEL closes the PJL session in
  // both cases, before the end of the stream.
  root->append(text_goal((watched ? "@PJL USTATUSOFF" + kCrLf : std::string()) + std::string(kUel)));
  root->append(std::make_unique<CEndOfStreamGoal>());
  return root;
}

}  // namespace jobwarden::pjl
