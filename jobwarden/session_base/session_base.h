#pragma once
// What every protocol session shares: the binding and host it runs for, the spooler
// subprocess of a job whose queue has transformations, the print file it opens once the job
// may go, and its completion.

#include <cstdint>
#include <optional>
#include <string>

#include "jobwarden/connection/connection_owner.h"
#include "jobwarden/printfile/print_file.h"
#include "jobwarden/printfile/spooler_process.h"
#include "jobwarden/scheduling/tm_binding.h"
#include "jobwarden/session_contract/session.h"

namespace jobwarden {

class CSessionBase : public CSession, public ConnectionOwner {
 public:
  CSessionBase(CTmBinding& binding, SessionLink link, SpoolerProcesses* spoolers);
  ~CSessionBase() override;

  const CStatusSource* Owner() const override { return &binding_; }
  const CStatusSource& status_source() const override { return *this; }
  StatusReporter& reporter() const override;
  CTmBinding& binding() const override { return binding_; }
  CTmHost& Host() const override { return *host_; }
  SessionHost& session_host() const override;
  void back_off_host() override;
  // Closes the print file and posts the session's end.
  void Complete(TransferEnd end) override;

  void Abort() override;
  void Cancel() override;
  // Goes on after the subprocess (or at once without one): opens the print file.
  [[nodiscard]] virtual bool Continue(std::uint32_t status) { return OpenPrintFile(status); }

 protected:
  // Keeps host and binding; clears a cancel request.
  void start_base(CTmBinding& binding, CTmHost& host);
  // The queue's transformations, 0 when there are none or they cannot be told.
  std::uint32_t HasTransformations();
  // Starts the subprocess; its answer (or its end without one) calls Continue.
  void StartSubprocess();
  // The subprocess when the queue has transformations, else Continue at once.
  void preprocess_or_continue();
  // The size of the open print file; 0 when it is empty, and then the job has failed for
  // good (nothing to print) and the session has ended.
  std::uint64_t print_file_size_or_fail();
  [[nodiscard]] bool OpenPrintFile(std::uint32_t status);
  void ClosePrintFile();
  PrintFile& print_file() { return print_file_; }
  // The transformations ran over the print file: it is sent through the session's own buffer
  // rather than straight from the file.
  [[nodiscard]] bool print_file_transformed() const { return transformed_; }
  platform::eventloop::EventLoop& loop() const;
  const SessionLink& link() const { return link_; }

 private:
  void StopSubprocess();
  // The folder of the spooler subprocess; nothing when the library could not say.
  [[nodiscard]] std::optional<std::string> installation_folder();

  CTmBinding& binding_;
  CTmHost* host_;
  SessionLink link_;
  SpoolerProcesses* spoolers_;
  std::optional<std::uint32_t> process_token_;
  bool cancel_requested_ = false;
  bool transformed_ = false;
  PrintFile print_file_;
};

}  // namespace jobwarden
