/*
 * Builds the text of an LPD control file in `text_`, either by copying a preset file unchanged or
 * by appending one-letter command lines in order: identity (H, P, J, N and, on request, banner C
 * and L), options (I, M, T, W, fonts 1 to 4), then one print line per copy and a closing U line.
 * Every value goes through `field`, so control bytes become blanks and cannot start a line of
 * their own. A step that fails reports a warning through `report`, and BuildControlFile then
 * returns false so the job is not sent.
 */
#include "jobwarden/lpd/control_file_builder.h"

#include <array>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>
#include <utility>

#include "common/status_messages.h"
#include "platform/text/utf8.h"

namespace jobwarden {

namespace msg = pellanor::common::msg;

namespace {

// Format names for LPDAN_print_format and the print-line letter each one selects. The names are
// distinct, so at most one entry matches a given value.
constexpr std::array<std::pair<std::string_view, char>, 11> kFormats{{
    {"cif", 'c'},
    {"dvi", 'd'},
    {"formatted", 'f'},
    {"plot", 'g'},
    {"preformatted", 'l'},
    {"ditroff", 'n'},
    {"postscript", 'o'},
    {"pr", 'p'},
    {"fortran", 'r'},
    {"troff", 't'},
    {"raster", 'v'},
}};

// Only an attribute whose value is "yes" turns the option on.
bool is_yes(const CAttributeList& attributes, std::string_view name) { return attributes.value_is(name, "yes"); }

// Leading blanks and one sign, then decimal digits up to the first other character; 0 when
// there are none.
long number_of(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long value = 0;
  // Stops before `value` reaches nine digits, so the result stays within a 32-bit long. For
  // example, "  -12ab" gives -12.
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && value < 100000000; ++i) {
    value = value * 10 + (text[i] - '0');
  }
  return negative ? -value : value;
}

// The document name without its folder: after the last backslash, else after the first colon.
std::string without_path(const std::string& document) {
  // For example, "C:\docs\a.txt" gives "a.txt", and "host:report" gives "report".
  if (auto slash = document.rfind('\\'); slash != std::string::npos) return document.substr(slash + 1);
  if (auto colon = document.find(':'); colon != std::string::npos) return document.substr(colon + 1);
  return document;
}

}  // namespace

std::string ControlFileBuilder::field(const std::string& text, std::size_t limit) {
  std::string field(platform::text::within_bytes(text, limit));
  for (char& c : field) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes from 0x80 upward are kept, so multi-byte UTF-8 text passes through unchanged.
    if (byte < 0x20 || byte == 0x7F) c = ' ';
  }
  return field;
}

std::string ControlFileBuilder::name_part(const std::string& host) {
  std::string name = host;
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Stricter than `field`: blanks, '/', DEL and every byte from 0x80 upward, UTF-8 included,
    // become '_'. For example, "my pc/1" gives "my_pc_1".
    if (byte <= 0x20 || byte >= 0x7F || c == '/') c = '_';
  }
  return name;
}

std::string ControlFileBuilder::DataFileName(const std::string& job_number, const std::string& host) {
  // For example, number "042" and host "pc1" give "dfA042pc1".
  return "dfA" + job_number + name_part(host);
}

void ControlFileBuilder::line(char letter, const std::string& value) {
  text_ += letter;
  text_ += value;
  text_ += '\n';
}

bool ControlFileBuilder::BuildControlFile(const ControlFileJob& job, const Report& report) {
  text_.clear();
  // A preset replaces the built lines entirely: none of the job's attributes are used.
  if (!job.preset_path.empty()) return read_preset(job.preset_path, report);
  const bool ok = append_identity(job, report);
  append_options(job);
  // The option lines are still appended after a failed identity step, but on false the text is not
  // to be sent.
  if (!ok) return false;
  return append_print_lines(job, report);
}

bool ControlFileBuilder::read_preset(const std::string& path, const Report& report) {
  std::error_code ec;
  std::ifstream file;
  // The error_code overload does not throw, so a missing path or a directory just leaves `file`
  // closed and reaches the warning below.
  if (std::filesystem::is_regular_file(path, ec)) file.open(path, std::ios::binary);
  std::ostringstream bytes;
  if (file.is_open()) bytes << file.rdbuf();
  if (!file.is_open() || file.bad()) {
    text_.clear();
    report(StatusCategory::Warning, msg::kPrintFileMissing, path);
    return false;
  }
  report(StatusCategory::Diagnostic, msg::kPrintFileOpened, path);
  text_ = std::move(bytes).str();
  return true;
}

bool ControlFileBuilder::append_identity(const ControlFileJob& job, const Report& report) {
  if (job.host.empty()) {
    report(StatusCategory::Warning, msg::kNoOriginatingHost, std::nullopt);
    return false;
  }
  line('H', field(job.host, 31));
  if (job.user.empty()) {
    report(StatusCategory::Warning, msg::kNoUserId, std::nullopt);
    return false;
  }
  line('P', field(job.user, 31));
  const CAttributeList::Pair* description = job.attributes.Find("LPDAN_job_desc");
  // This line is already appended when the empty-document check below fails, but the false result
  // means the text is not to be sent.
  line('J', field(description ? description->value : job.document, 99));
  // An empty document name cannot name the job; the session reports the failed validation.
  if (job.document.empty()) return false;
  line('N', field(job.document, 131));
  if (is_yes(job.attributes, "AN_print_banner")) {
    const CAttributeList::Pair* banner_class = job.attributes.Find("AN_banner_class");
    const std::string class_text = field(banner_class ? banner_class->value : job.host, 31);
    // No C line is written when the chosen class text is empty.
    if (!class_text.empty()) line('C', class_text);
    const CAttributeList::Pair* banner_user = job.attributes.Find("AN_banner_user");
    line('L', field(banner_user ? banner_user->value : job.user));
  }
  return true;
}

void ControlFileBuilder::append_options(const ControlFileJob& job) {
  const CAttributeList& attributes = job.attributes;
  if (const auto* indent = attributes.Find("AN_indent_count")) line('I', std::to_string(number_of(indent->value)));
  // An empty mail address or font name would ask the server to mail no one or load no font.
  if (const auto* mail = attributes.Find("AN_email"); mail && !mail->value.empty()) line('M', field(mail->value));
  if (is_yes(attributes, "LPDAN_job_as_title")) {
    const std::string title = field(without_path(job.document), 79);
    // A T line can come from both the document name and LPDAN_pr_title.
    if (!title.empty()) line('T', title);
  }
  if (const auto* title = attributes.Find("LPDAN_pr_title")) line('T', field(title->value));
  if (const auto* width = attributes.Find("AN_page_width")) line('W', std::to_string(number_of(width->value)));
  const auto* small_font = attributes.Find("LPDAN_s_font");
  const auto* bold_font = attributes.Find("LPDAN_b_font");
  const bool small = small_font && !small_font->value.empty();
  const bool bold = bold_font && !bold_font->value.empty();
  // The small font fills slots 1, 2 and 4, and the bold font fills slot 3. Each slot is written
  // only when its attribute is present and not empty.
  if (small) line('1', field(small_font->value));
  if (small) line('2', field(small_font->value));
  if (bold) line('3', field(bold_font->value));
  if (small) line('4', field(small_font->value));
}

bool ControlFileBuilder::append_print_lines(const ControlFileJob& job, const Report& report) {
  const CAttributeList::Pair* format = job.attributes.Find("LPDAN_print_format");
  if (!format) {
    report(StatusCategory::Warning, msg::kNoFileFormat, std::nullopt);
    return false;
  }
  if (job.copies < 1) {
    report(StatusCategory::Warning, msg::kZeroCopies, std::nullopt);
    return false;
  }
  char letter = 0;
  for (const auto& [name, code] : kFormats) {
    // Matching ignores case. For example, "PostScript" selects 'o'.
    if (equals_ignoring_case(format->value, name)) letter = code;
  }
  if (letter == 0) {
    report(StatusCategory::Warning, msg::kBadFileFormat, format->value);
    return false;
  }
  const std::string data_file = DataFileName(job.job_number, job.host);
  // For example, three copies of "postscript" give three "odfA042pc1" lines before the single
  // "UdfA042pc1" line.
  for (std::uint32_t copy = 0; copy < job.copies; ++copy) line(letter, data_file);
  line('U', data_file);
  return true;
}

}  // namespace jobwarden
