// The process's one spooler.

#include <mutex>

#include "platform/spooler/backend_job.h"
#include "platform/spooler/cups_spooler.h"

namespace platform::spooler {
namespace {

// Inside a backend: the backend's own job goes to the backend, every other to the scheduler.
class OwnJobSpooler final : public Spooler {
 public:
  explicit OwnJobSpooler(OwnJobChannel channel) : channel_(channel) {}
  std::vector<PrinterInfo> printers(std::error_code& ec) override { return cups_.printers(ec); }
  std::optional<JobInfo> job(std::uint32_t job_id, std::error_code& ec) override { return cups_.job(job_id, ec); }
  std::error_code set_job(std::string_view printer, std::uint32_t job_id, JobControl control) override {
    if (job_id == channel_.job_id) return send_own_job_control(channel_, control);
    return cups_.set_job(printer, job_id, control);
  }

 private:
  OwnJobChannel channel_;
  CupsSpooler cups_;
};

std::shared_ptr<Spooler> default_spooler() {
  if (auto channel = own_job_channel()) return std::make_shared<OwnJobSpooler>(*channel);
  return std::make_shared<CupsSpooler>();
}

struct Current {
  std::mutex mutex;
  std::shared_ptr<Spooler> spooler;  // made at first use: the backend names its channel first
};

Current& current() {
  static Current instance;
  return instance;
}

}  // namespace

std::shared_ptr<Spooler> set_spooler(std::shared_ptr<Spooler> spooler) {
  Current& c = current();
  std::lock_guard lock(c.mutex);
  c.spooler.swap(spooler);
  return spooler;
}

std::shared_ptr<Spooler> current_spooler() {
  Current& c = current();
  std::lock_guard lock(c.mutex);
  if (!c.spooler) c.spooler = default_spooler();
  return c.spooler;
}

}  // namespace platform::spooler
