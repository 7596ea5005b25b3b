#include "portcatcher/job_capture.h"

#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "platform/identity/credentials.h"
#include "platform/identity/local_system.h"
#include "platform/identity/sid.h"
#include "platform/ipc/named_event.h"
#include "platform/spooler/backend_job.h"
#include "platform/spooler/spool_file.h"
#include "platform/spooler/spooler.h"
#include "platform/text/utf8.h"
#include "portcatcher/monitor_state.h"
#include "portcatcher/record_text.h"
#include "portcatcher/spool_name.h"
#include "spoolcore/private/job_submission.h"
#include "spoolcore/private/printer_map_reason.h"
#include "spoolcore/spoolcore.h"

namespace portcatcher {
namespace {

namespace spooler = platform::spooler;
using spooler::JobControl;

constexpr const char* kUnknownDocumentName = "Unknown Document Name";
constexpr const char* kSlpClientEvent = "Pellanor SLP Client";
constexpr const char* kNotMappedText =
    "This port is not properly mapped, please run the 'Setup Printer' wizard, from the Pellanor "
    "Printers menu.";

void set_job(const std::string& printer, std::uint32_t job_id, JobControl control) {
  spooler::current_spooler()->set_job(printer, job_id, control);
}

// The spooler's job is held: it keeps its data and can be released once the cause is mended.
void hold_job(const std::string& printer, std::uint32_t job_id) { set_job(printer, job_id, JobControl::Pause); }

// Tells the SLP client (when it runs) that a document begins.
void signal_slp_client() {
  std::error_code ec;
  if (auto event = platform::ipc::NamedEvent::open(kSlpClientEvent, ec)) event->set();
}

// The printing user's SID: the user this process is. Nothing for the local system account,
// whose documents the backend gives to a user before they reach the monitor.
std::optional<std::string> printing_user_sid() {
  const uid_t uid = platform::identity::effective_uid();
  if (platform::identity::is_local_system(uid)) return std::nullopt;
  return platform::identity::sid_of_uid(uid);
}

const char* document_name_of(const void* document_info) {
  // DOC_INFO_1 and DOC_INFO_2 both begin with the document's name.
  return static_cast<const DOC_INFO_1*>(document_info)->pDocName;
}

struct DocumentStart {
  std::optional<std::string> problem;  // why the document cannot be captured
  std::string document_name;
  std::string file_name;
};

DocumentStart check_document(const char* printer_name, std::uint32_t level, const void* document_info) {
  DocumentStart start;
  if (!printer_name || !fits_record(printer_name)) {
    start.problem = "The printer's name is not valid UTF-8 text of at most 259 characters.";
    return start;
  }
  const bool known_level = (level == 1 || level == 2) && document_info != nullptr;
  std::optional<std::string_view> name;
  if (known_level && document_name_of(document_info)) name = document_name_of(document_info);
  if (name && !platform::text::is_valid_utf8(*name)) {
    start.problem = "The document's name is not valid UTF-8 text.";
    return start;
  }
  if (known_level)
    start.document_name = name ? platform::text::first_characters(*name, kMaxTextCharacters) : kUnknownDocumentName;
  start.file_name = spool_file_name(name, known_level);
  return start;
}

// Creates the document's spool file in a new private folder.
std::optional<spooler::SpoolFile> create_spool_file(const std::string& file_name, std::string& problem) {
  std::error_code ec;
  auto folder = spooler::make_private_folder(monitor_state().temp_folder, "pellanor-", ec);
  if (!folder) {
    problem = "Cannot make a folder for the document in " + monitor_state().temp_folder.string() + ": " + ec.message();
    return std::nullopt;
  }
  auto file = spooler::SpoolFile::create(*folder, file_name, ec);
  if (!file) {
    problem = "Cannot create the document's spool file " + (*folder / file_name).string() + ": " + ec.message();
    std::filesystem::remove(*folder, ec);
  }
  return file;
}

void record_write_error(VirtualPortRecord& record, std::error_code error, DeferredBoxes& boxes) {
  if (record.write_error) return;
  record.write_error = error;
  boxes.add(error_box("The document could not be written to its spool file " + record.spool_file_path.string() + " (" +
                      error.message() + "); nothing was submitted. The print job is held with the whole document."));
}

// Hands the document over as a job of the printer's queue; the spooler's job is deleted when
// that worked and held otherwise. The spool file goes in both cases: a held job keeps its data.
void submit_document(VirtualPortRecord& record, DeferredBoxes& boxes) {
  const std::string path = record.spool_file_path.string();
  char unreadable[1024] = "";
  const std::uint32_t queue_id =
      qsaGetSidQidFromPrinterReason(record.user_sid.c_str(), record.printer_name.c_str(),
                                    record.use_current_user ? 1 : 0, unreadable, sizeof unreadable);
  if (queue_id == 0) {
    // A hive that cannot be read is named: mapping the printer again would not help.
    boxes.add(error_box(*unreadable ? "Your Pellanor settings cannot be read: " + std::string(unreadable) +
                                          ". The print job is held."
                                    : std::string(kNotMappedText)));
    platform::spooler::remove_spool_file(record.spool_file_path);
    hold_job(record.printer_name, record.job_id);
    return;
  }
  qsaSetUserSid(record.user_sid.c_str());
  char reason[1024] = "";
  const ResultCode result = qsaAddJobCopies(path.c_str(), queue_id, record.document_name.c_str(),
                                            platform::spooler::own_job_copies(record.job_id), reason, sizeof reason);
  qsaSetUserSid(nullptr);
  platform::spooler::remove_spool_file(record.spool_file_path);
  if (result != ResultCode::Success) {
    boxes.add(error_box("The document could not be added as a job of its Pellanor queue: " +
                        std::string(*reason ? reason : "the job library gave no reason.") + " The print job is held."));
    hold_job(record.printer_name, record.job_id);
    return;
  }
  set_job(record.printer_name, record.job_id, JobControl::Delete);
}

}  // namespace

MonitorBool OpenPort(const char* port_name, PortHandle* handle) {
  MonitorState& state = monitor_state();
  std::lock_guard lock(state.lock);
  if (!state.library_initialised) {
    state.library_initialised = true;
    qsaInitialize(QSA_API_VERSION);
    qsaSetTaskManImpersonation(nullptr);
  }
  VirtualPortRecord* record = port_name ? state.ports.find_port(port_name) : nullptr;
  if (!record || !handle) return 0;
  record->use_current_user = false;
  record->job_id = 0;
  ++record->open_handles;
  *handle = record;
  return 1;
}

MonitorBool StartDocPort(PortHandle port, const char* printer_name, uint32_t job_id, uint32_t level,
                         const void* document_info) {
  signal_slp_client();
  DeferredBoxes boxes;
  MonitorState& state = monitor_state();
  std::lock_guard lock(state.lock);
  VirtualPortRecord* record = state.ports.record_of_handle(port);
  if (!record || (record->flags & kDocumentInProgress)) return 0;

  DocumentStart start = check_document(printer_name, level, document_info);
  const auto sid = printing_user_sid();
  if (!start.problem && !sid) start.problem = "Documents of the local system account are not captured.";
  std::optional<spooler::SpoolFile> file;
  if (!start.problem) {
    std::string problem;
    file = create_spool_file(start.file_name, problem);
    if (!file) start.problem = problem;
  }
  const std::string printer = printer_name ? printer_name : "";
  if (start.problem) {
    boxes.add(error_box(*start.problem + " The print job is held."));
    set_job(printer, job_id, JobControl::Restart);
    if (spooler::current_spooler()->set_job(printer, job_id, JobControl::Pause)) {
      // The spooler does not know the printer: the document is taken and dropped, and its
      // end holds the job where it can.
      record->started_without_file = true;
      record->flags |= kDocumentInProgress;
      record->printer_name = printer;
      record->job_id = job_id;
      return 1;
    }
    return 0;
  }
  record->spool_file_path = file->path();
  record->spool_file = std::move(file);
  record->printer_name = printer;
  record->document_name = start.document_name;
  record->flags |= kDocumentInProgress;
  record->job_id = job_id;
  record->user_sid = *sid;
  record->use_current_user = false;
  return 1;
}

MonitorBool WritePort(PortHandle port, const uint8_t* data, uint32_t size, uint32_t* written) {
  DeferredBoxes boxes;
  MonitorState& state = monitor_state();
  std::unique_lock lock(state.lock);
  VirtualPortRecord* record = state.ports.record_of_handle(port);
  if (written) *written = size;  // without a file the data is taken and dropped
  if (!record || !record->spool_file || record->write_error) return 1;
  std::error_code error = record->spool_file->write(std::as_bytes(std::span(data, size)));
  if (!error) return 1;
  if (written) *written = 0;
  record_write_error(*record, error, boxes);
  const std::string printer = record->printer_name;
  const std::uint32_t job_id = record->job_id;
  lock.unlock();
  set_job(printer, job_id, JobControl::Restart);
  hold_job(printer, job_id);
  return 1;
}

MonitorBool EndDocPort(PortHandle port) {
  DeferredBoxes boxes;
  MonitorState& state = monitor_state();
  std::lock_guard lock(state.lock);
  VirtualPortRecord* record = state.ports.record_of_handle(port);
  if (!record || !(record->flags & kDocumentInProgress)) return 1;
  if (!record->spool_file) {
    // Taken without a file: nothing to submit, and the job must not look printed.
    hold_job(record->printer_name, record->job_id);
  } else {
    if (std::error_code closed = record->spool_file->close()) record_write_error(*record, closed, boxes);
    if (record->write_error) {
      // The spooler's held job keeps the whole document: a part of it is of no use, and it
      // would take the room (a full disk) that a release needs.
      platform::spooler::remove_spool_file(record->spool_file_path);
      hold_job(record->printer_name, record->job_id);
    } else
      submit_document(*record, boxes);
  }
  record->end_document();
  return 1;
}

MonitorBool ClosePort(PortHandle port) {
  MonitorState& state = monitor_state();
  std::lock_guard lock(state.lock);
  if (VirtualPortRecord* record = state.ports.record_of_handle(port)) state.ports.close_handle(*record);
  return 1;
}

}  // namespace portcatcher
