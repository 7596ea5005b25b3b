#include "portcatcher/backend/document_run.h"

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/dynlib/library.h"
#include "platform/msgbox/msgbox.h"
#include "platform/spooler/port_uri.h"
#include "platform/spooler/spool_file.h"
#include "portcatcher/backend/monitor_file.h"
#include "portcatcher/portcatcher.h"
#include "spoolcore/private/monitor_port.h"

namespace portcatcher::backend {

namespace fs = std::filesystem;
namespace spooler = platform::spooler;
using spooler::BackendStatus;
using spooler::JobControl;

namespace {

constexpr std::size_t kChunk = 64 * 1024;
using spoolcore::monitor_port::kBackendScheme;

void tell(platform::msgbox::Icon icon, const std::string& text) {
  platform::msgbox::show({"Pellanor", text, icon, platform::msgbox::Buttons::Ok});
}

BackendStatus held(const std::string& text) {
  tell(platform::msgbox::Icon::Error, text);
  return BackendStatus::Hold;
}

// "pellanor:/Pella" and a printer bound from another device, "pellanor:/Pella?was=...", both
// name the port "Pella"; a URI not of that form names no port of ours.
std::string port_of(const std::string& device_uri) {
  auto parsed = spooler::parse_port_uri(kBackendScheme, device_uri);
  return parsed ? parsed->port : std::string();
}

// The monitor's temporary files go into a folder of this job alone, so that a job cancelled
// half-way leaves nothing behind.
struct JobFolder {
  fs::path path;
  ~JobFolder() {
    std::error_code ignored;
    if (!path.empty()) fs::remove(path, ignored);  // only when empty: kept data stays
  }
  void remove_all() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
    path.clear();
  }
};

// The next part of the data; nothing when reading failed. The wait for it is the scheduler's
// pace, not ours: the watching parent does not count it against us.
std::optional<std::size_t> read_part(std::array<std::byte, kChunk>& buffer, spooler::WorkPulse& pulse,
                                     std::error_code& ec) {
  pulse.set_waiting_for_input(true);
  std::size_t size = spooler::read_input(buffer, ec);
  pulse.set_waiting_for_input(false);
  pulse.beat();
  if (ec) return std::nullopt;
  return size;
}

// Writes the data through the port; false when the job was cancelled or its data could not be
// read (then the document must not be ended: it would become a job of a part of the data).
bool pass_data(const MONITOR& monitor, PortHandle port, std::array<std::byte, kChunk>& buffer, std::size_t first,
               spooler::WorkPulse& pulse, std::error_code& ec) {
  for (std::size_t size = first; size > 0;) {
    std::uint32_t written = 0;
    monitor.pfnWritePort(port, reinterpret_cast<const std::uint8_t*>(buffer.data()), static_cast<std::uint32_t>(size),
                         &written);
    pulse.beat();
    auto next = read_part(buffer, pulse, ec);
    if (!next) return false;
    size = *next;
  }
  return true;
}

// The title names the job in lists and its spool file: control characters (a client may send
// any) become blanks. Invalid UTF-8 is left for the monitor to refuse.
std::string printable_title(std::string title) {
  for (char& c : title)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return title;
}

}  // namespace

BackendStatus status_of(const std::vector<JobControl>& controls) {
  if (controls.empty()) return BackendStatus::Hold;
  const JobControl last = controls.back();
  return (last == JobControl::Delete || last == JobControl::Cancel) ? BackendStatus::Ok : BackendStatus::Hold;
}

BackendStatus run_document(const spooler::BackendJob& job, spooler::WorkPulse& pulse) {
  spooler::catch_termination();
  std::array<std::byte, kChunk> buffer;
  std::error_code ec;
  auto first = read_part(buffer, pulse, ec);
  if (!first)
    return ec == std::errc::interrupted ? BackendStatus::Ok : held("Cannot read the job's data: " + ec.message());
  if (*first == 0) {
    tell(platform::msgbox::Icon::Error, "The document is empty: there is nothing to print.");
    return BackendStatus::Ok;
  }

  auto controls = spooler::OwnJobControls::open(job.job_id, ec, job.copies);
  if (!controls) return held("Cannot prepare the job: " + ec.message());
  JobFolder folder;
  auto made = spooler::make_private_folder(spooler::temporary_folder(), "pellanor-job-", ec);
  if (!made)
    return held("Cannot make a folder for the job in " + spooler::temporary_folder().string() + ": " + ec.message());
  folder.path = *made;
  ::setenv("TMPDIR", made->c_str(), 1);

  std::string error;
  auto monitor_path = monitor_file(error);
  if (!monitor_path) return held(error);
  // The monitor's path was checked as root's alone with no link on the way, so nobody but root can
  // change what it names before the load. Loading by that path (not by descriptor) lets the monitor
  // find the library beside it.
  auto library = platform::dynlib::Library::load(monitor_path->string(), error);
  if (!library) return held("Cannot load the port monitor: " + error);
  auto initialize = library->function<MONITOREX*(const char*)>("InitializePrintMonitor", &error);
  if (!initialize) return held("The port monitor has no entry point: " + error);
  const MONITOR& monitor = (*initialize)(spoolcore::monitor_port::kMonitorKey.data())->Monitor;
  pulse.beat();

  const std::string port_name = port_of(job.device_uri);
  PortHandle port = nullptr;
  if (port_name.empty())
    return held("The device URI \"" + job.device_uri + "\" names no port of the port monitor: use " +
                spooler::port_device_uri(kBackendScheme, spoolcore::monitor_port::kPortName) + ".");
  if (!monitor.pfnOpenPort(port_name.c_str(), &port))
    return held("The port \"" + port_name + "\" of the port monitor does not exist.");
  const std::string title = printable_title(job.title);
  DOC_INFO_1 document{title.c_str(), nullptr, "RAW"};
  const std::string printer = job.printer_name();
  pulse.beat();
  if (monitor.pfnStartDocPort(port, printer.c_str(), job.job_id, 1, &document)) {
    pulse.beat();
    if (!pass_data(monitor, port, buffer, *first, pulse, ec)) {
      monitor.pfnClosePort(port);
      folder.remove_all();
      if (ec == std::errc::interrupted) return BackendStatus::Ok;  // cancelled: nothing stays
      return held("Cannot read the job's data: " + ec.message());
    }
    monitor.pfnEndDocPort(port);
    pulse.beat();
  }
  monitor.pfnClosePort(port);
  auto requested = controls->take();
  if (requested.empty()) return held("The port monitor did not take the document.");
  return status_of(requested);
}

}  // namespace portcatcher::backend
