#pragma once
// Everything the task manager asks of the job library, as values: a job's record is copied
// out of the library's buffer so that it can cross threads and outlive the call. The values
// the task manager keeps in the user's hive beside the library's (a destination pick, and what a
// caller writes there through call_ahead and at_end) go through the store as well: one thread
// talks to the hive.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "spoolcore/private/slp_pick.h"
#include "spoolcore/spoolcore_types.h"

namespace jobwarden {

struct TmDestData {
  std::uint32_t dest_id = 0;
  std::uint32_t host_id = 0;
  std::string address;
  std::uint32_t timeout = 0;
  std::uint32_t port = 0;
  std::uint32_t protocol = 0;
  std::uint32_t is_dynamic = 0;
  std::string name_value_pairs;
};

// What a run of a job counted instead of storing (see EntryRuns).
struct CountedEntries {
  std::uint32_t repeats = 0;
  std::uint32_t printer_messages = 0;
  [[nodiscard]] bool any() const { return repeats != 0 || printer_messages != 0; }
  bool operator==(const CountedEntries&) const = default;
};

struct TmJobData {
  std::uint32_t id = 0;
  std::uint32_t submit_time = 0;
  std::uint32_t print_time = 0;
  std::string user_name;
  std::string host_name;
  std::string name;
  std::string temp_file;
  std::string cf_file;
  std::string dyna_dest;
  std::string dyna_dest_attrs;
  std::uint32_t copy_count = 0;
  std::uint32_t destination_type = 0;
  std::uint32_t print_options = 0;
  std::uint32_t completion_status = 0;
  std::uint32_t queue_id = 0;
  std::vector<TmDestData> destinations;
  // What a run of the job counted and a killed task manager kept, but never stored in its
  // history.
  CountedEntries counted_before;
  // How many transformations the job's queue lists, read with the record so that a session
  // need not ask the library on the loop; nothing when it could not be read (the session asks).
  std::optional<std::uint32_t> transformation_count;
};

enum class FetchStatus {
  Ok,
  NoSuchJob,  // the id names no job
  Failed,     // the library could not build the record(s)
};

struct JobsFetch {
  FetchStatus status = FetchStatus::Failed;
  std::vector<TmJobData> jobs;
};

// A part of a read of every pending job (JobStore::read_jobs), in the order of get_jobs.
struct JobsSlice {
  std::vector<TmJobData> jobs;
  // Pending jobs whose records cannot be built (a queue, a destination or a host is gone); on
  // a failed read, every pending job known.
  std::vector<std::uint32_t> left_out;
  bool last = false;                     // the read ends with this part
  FetchStatus status = FetchStatus::Ok;  // of the whole read, on the last part
  bool pending_unknown = false;          // a failed read that could not even list the pending jobs
};

struct JobFetch {
  FetchStatus status = FetchStatus::Failed;
  TmJobData job;
};

// A queue's own options and the destinations it lists, as its key holds them.
struct QueueDestinations {
  std::string options;  // NameValuePairs
  std::string listed;   // Destinations: ids of eight hexadecimal digits, separated by ";"
};

// What a call of the library, made through the store, does: read, or change the configuration.
enum class LibraryCall { Read, Change };

// A new destination id and a new host id, for a destination made for a picked printer.
struct NewDestinationIds {
  std::uint32_t destination_id = 0;
  std::uint32_t host_id = 0;
};

class JobStore {
 public:
  virtual ~JobStore() = default;
  // Records one status entry; false when the library refused it. The text may be absent.
  [[nodiscard]] virtual bool set_job_status(std::uint32_t job, std::uint32_t host, std::uint32_t level,
                                            std::uint32_t code, const std::optional<std::string>& text) = 0;
  // Keeps what a run of the job counted so far where a kill cannot lose it, or forgets it
  // (zero counts) once the counts are stored; written in order with the job's status entries.
  // False when it could not be written.
  [[nodiscard]] virtual bool set_counted_entries(std::uint32_t job, const CountedEntries& counted) {
    (void)job;
    (void)counted;
    return true;
  }
  // The records of every pending job that can be built.
  virtual JobsFetch get_jobs() = 0;
  // The same records handed to `slice` a part at a time as they are read, with the pending
  // jobs left out among them; the last part says how the read went. `slice` returns false when
  // it wants no more: the read stops there, without a last part. A store that reads on a
  // thread of its own returns at once and calls `slice` on that thread (same rules as for
  // `stored` of when_stored). `wanted` (may be empty) is asked now and then while the read runs,
  // also before its first part: once it says no, the read stops as when `slice` says so (the
  // end of the program does not wait for a read of many thousand jobs).
  virtual void read_jobs(std::function<bool(JobsSlice)> slice, std::function<bool()> wanted);
  // The record of one job in any state.
  virtual JobFetch get_job(std::uint32_t job_id) = 0;
  // The ids of every job that is not in a final state; nothing when the jobs cannot be read.
  [[nodiscard]] virtual std::optional<std::vector<std::uint32_t>> pending_job_ids() = 0;
  [[nodiscard]] virtual bool cancel_job(std::uint32_t job_id) = 0;
  // Runs `call` where the store makes its calls, ahead of the writes that wait, with the store
  // that calls the library itself, and returns at once. A plain store runs it at once, with
  // itself. Same rules for what `call` does on the caller's side as for `stored` of when_stored.
  virtual void call_ahead(std::function<void(JobStore& library)> call) { call(*this); }
  // Runs `last` where the store makes its calls once it has made its last write, with the store
  // that calls the library. False when the store has no end of its own (a plain store: its
  // caller makes every call) or is ending already: then `last` never runs.
  [[nodiscard]] virtual bool at_end(std::function<void(JobStore& library)> last) {
    (void)last;
    return false;
  }
  // The picker's answer in a dynamic job's key.
  virtual spoolcore::slp_pick::PickRead read_slp_pick(std::uint32_t job_id) = 0;
  // A queue's options and destinations; nothing when its key cannot be opened for writing.
  [[nodiscard]] virtual std::optional<QueueDestinations> read_queue_destinations(std::uint32_t queue_id) = 0;
  // Makes `listed` the destinations of the queue; false when it could not be written.
  [[nodiscard]] virtual bool set_queue_destinations(std::uint32_t queue_id, const std::string& listed) = 0;
  // While on, the entries reported are a backlog that nobody waits for: the first entries of
  // jobs just fetched, thousands at a start. A store that writes on a thread of its own makes
  // them only along with other writes or once nothing else came for a while, never with a
  // flush that a delivered job's record would wait behind; a job's backlog is made before any
  // later write or call about that job, and all of it before a flush, a confirmation of
  // when_stored or a change of the configuration.
  virtual void set_backlog(bool on) { (void)on; }
  // The job's backlog, if any, is made as any other write from now on.
  virtual void end_backlog_of(std::uint32_t job) { (void)job; }
  // Returns once every status entry reported so far is stored.
  virtual void flush() {}
  // Runs `stored` once every status entry reported so far is stored. A store that writes on a
  // thread of its own returns at once and runs `stored` on that thread later, so `stored` must
  // not touch the caller's objects: it can only post a message that names them by token.
  virtual void when_stored(std::function<void()> stored) {
    flush();
    stored();
  }
  // Runs `stored` once every status entry of `job` reported so far is stored: the record that
  // a job was delivered. A store that writes on a thread of its own makes those entries ahead of
  // the entries of other jobs that wait, so that the window between a server's acknowledgement
  // and the durable record does not grow with a backlog. Same rules for `stored` as above.
  virtual void when_job_stored(std::uint32_t job, std::function<void()> stored) {
    (void)job;
    when_stored(std::move(stored));
  }
  // Runs `writes` (status writes of this store) so that they become durable together, with one
  // flush; false when they could not be made durable (then none of them is stored).
  [[nodiscard]] virtual bool write_together(const std::function<void()>& writes) {
    writes();
    return true;
  }
  // True while so many writes wait that whoever produces them should pause: a connection stops
  // reading from its printer until this is false again.
  [[nodiscard]] virtual bool congested() const { return false; }
  // Runs `call`, which calls the library itself, where this store makes its calls, and returns
  // once it has run. The library has no locks: no call of it may overlap the store's own.
  // A read goes ahead of the waiting writes, as a fetch; a change (the configuration a
  // destination pick writes) follows the writes reported so far.
  virtual void with_library(const std::function<void()>& call, LibraryCall kind = LibraryCall::Read) {
    (void)kind;
    call();
  }

  // The library's calls that the sessions and the destination pick make. Each runs through
  // with_library, so where this store makes its calls, and returns once it has run: a caller
  // on the loop waits for it as for any read through the store.

  // How many transformations the job's queue lists: 0 for a job or queue the library does not
  // know; nothing when the library could not say.
  [[nodiscard]] std::optional<std::uint32_t> transformation_count(std::uint32_t job);
  // The installation folder; nothing when the library could not give it.
  [[nodiscard]] std::optional<std::string> installation_folder();
  // Stores the job's SLP candidates, and their attributes when there are any.
  void set_job_dynamic(std::uint32_t job_id, const std::string& candidates, const std::string& attributes);
  // A new destination id and a new host id; nothing when either could not be made.
  [[nodiscard]] std::optional<NewDestinationIds> new_destination_ids();
  // Adds the host, then the destination, to the configuration; false when either failed.
  [[nodiscard]] bool add_host_and_destination(const HostRecord& host, const DestinationRecord& destination);
  // Deletes each of the destinations that no queue but `queue_id` lists, and each of their
  // hosts that no destination left over uses; ids that name no destination are skipped, and
  // nothing is deleted when the queues or the destinations cannot be read.
  void delete_unshared_destinations(std::uint32_t queue_id, const std::vector<std::uint32_t>& destinations);
};

}  // namespace jobwarden
