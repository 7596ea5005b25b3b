#pragma once
// What a PJL job sends: the status options a destination asks for, the job's PJL name, the
// banner page, and the tree of goals that wraps the document.

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

#include "jobwarden/connection/goal.h"
#include "jobwarden/pjl/pjl_goals.h"
#include "jobwarden/scheduling/attribute_list.h"

namespace jobwarden::pjl {

enum PjlStatusOptions : std::uint8_t {
  PjlDeviceOn = 1,
  PjlDeviceVerbose = 2,
  PjlJobStatus = 4,
  PjlPageStatus = 8,
  PjlVariables = 16,
};

// The universal exit language sequence.
inline constexpr std::string_view kUel = "\x1b%-12345X";

// Everything the goal tree is made of, read once when the job may go.
struct PjlJob {
  std::uint8_t options = 0;
  std::string name;         // with its double quotes
  std::string opmsg;        // empty: no operator-panel line
  std::string personality;  // empty: the bare UEL before the data
  std::string banner;       // empty: no banner page
};

std::uint8_t status_options_of(const CAttributeList& attributes);

// A value that goes into a PJL command line: without double quotes or control bytes (CR, LF,
// the escape that starts the universal exit language), so it can neither end its string or
// line early nor start a command of its own.
std::string pjl_command_value(const std::string& text);

// The first 27 characters of the document name (without double quotes or control bytes, so
// it cannot end the PJL string early), the time in UTC and a number, in double quotes.
std::string MakePjlJobName(const std::string& document, std::time_t now, int number);

struct BannerInserts {
  std::string user;
  std::string job_class;
  std::string date;
};
// The banner page; CR, LF and control bytes of the inserts are left out.
std::string banner_page(const BannerInserts& inserts);

// The UTC time as the C library's "%c" writes it.
std::string utc_text(std::time_t time);

// The goal tree. `data` sends the document; `data_sent` is called once it was all sent.
std::unique_ptr<CGoal> build_pjl_goals(const PjlJob& job, std::unique_ptr<CGoal> data, MessageSink sink,
                                       std::function<void()> data_sent);

}  // namespace jobwarden::pjl
