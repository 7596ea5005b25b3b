#pragma once
// The control file of an LPD job (RFC 1179, section 7): one-letter command lines that tell
// the server who sent the job, how to print it and what its data file is called. A job may
// carry a ready-made control file instead, which is sent unchanged.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "jobwarden/scheduling/attribute_list.h"
#include "jobwarden/status/status_reporter.h"

namespace jobwarden {

// What the control file is built from: the job, the destination's options and the session's
// three-digit job number.
struct ControlFileJob {
  std::string user;         // the submitting user
  std::string host;         // the submitting host, as stored
  std::string document;     // the document name
  std::string preset_path;  // a ready-made control file, or empty
  std::uint32_t copies = 1;
  const CAttributeList& attributes;
  std::string job_number;
};

class ControlFileBuilder {
 public:
  using Report = std::function<void(StatusCategory level, std::uint32_t code, const std::optional<std::string>& text)>;

  // True: text() holds the control file. False: the job must not be sent; the reports say why.
  [[nodiscard]] bool BuildControlFile(const ControlFileJob& job, const Report& report);
  const std::string& text() const { return text_; }

  // "dfA", the job number and the submitting host: the data file's name on the server.
  static std::string DataFileName(const std::string& job_number, const std::string& host);
  // The host part of a file name: no "/", blank or unprintable byte reaches the server's
  // spool folder.
  static std::string name_part(const std::string& host);
  // A field of a line: control bytes (CR, LF, NUL, ...) become blanks, so no field can add
  // a line of its own.
  static std::string field(const std::string& text, std::size_t limit = std::string::npos);

 private:
  [[nodiscard]] bool read_preset(const std::string& path, const Report& report);
  [[nodiscard]] bool append_identity(const ControlFileJob& job, const Report& report);
  void append_options(const ControlFileJob& job);
  [[nodiscard]] bool append_print_lines(const ControlFileJob& job, const Report& report);
  void line(char letter, const std::string& value);

  std::string text_;
};

}  // namespace jobwarden
