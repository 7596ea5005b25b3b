#pragma once
// Adding, changing and deleting CUPS printers (CUPS-Add-Modify-Printer, CUPS-Delete-Printer)
// and asking which printer models CUPS offers (CUPS-Get-PPDs), over IPP as CupsSpooler does.
// The caller must be allowed to administer the scheduler (root, or the system group).

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace platform::spooler {

struct PrinterSetup {
  std::string queue;        // a valid CUPS queue name (see is_valid_queue_name)
  std::string description;  // printer-info
  std::string device_uri;
  std::string model;      // ppd-name as CUPS lists it, e.g. "drv:///sample.drv/generic.ppd"
  std::string op_policy;  // printer-op-policy; empty: the scheduler's default
};

// CUPS's rule for queue names: 1 to 127 bytes, no control characters, blanks, DEL, '/', '\',
// '?', quotes or '#'.
[[nodiscard]] bool is_valid_queue_name(std::string_view queue);

// Makes a new printer, enabled and accepting jobs. It never changes a printer that exists:
// a queue of that name (CUPS compares them ignoring case) gives file_exists. A refused one is
// not left behind.
[[nodiscard]] std::error_code add_printer(const PrinterSetup& setup);

// The printer's device URI becomes `uri`, and its policy `op_policy` unless that is empty (set
// first: a policy the scheduler refuses leaves the printer as it was); it is enabled and
// accepts jobs again, its state message cleared.
[[nodiscard]] std::error_code set_device_uri(std::string_view queue, std::string_view uri,
                                             std::string_view op_policy = {});

// The printer is enabled and accepts jobs again, its state message cleared; its policy becomes
// `op_policy` unless that is empty, first: a policy the scheduler refuses leaves it as it was.
[[nodiscard]] std::error_code start_printer(std::string_view queue, std::string_view op_policy = {});

// The printer stops (disabled) and rejects jobs, with `reason` as its state message.
[[nodiscard]] std::error_code stop_printer(std::string_view queue, std::string_view reason);

[[nodiscard]] std::error_code delete_printer(std::string_view queue);

// Whether the running scheduler has read the policy of that name (from cupsd.conf; names
// compared ignoring case, as CUPS does), as it tells with each printer's
// printer-op-policy-supported. Nothing when it has no printer to ask, or does not answer (ec).
[[nodiscard]] std::optional<bool> scheduler_has_policy(std::string_view policy, std::error_code& ec);

// True when the scheduler offers the model (its drivers list it under that ppd-name).
[[nodiscard]] bool offers_model(std::string_view model, std::error_code& ec);

}  // namespace platform::spooler
