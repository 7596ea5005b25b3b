#pragma once
// TcvnObjectMgr: the program's one copy of the configuration and the jobs, in six lists in
// enumeration order. Forms find objects here by identifier and edit them in place;
// ApplyChanges writes every change back in one pass. Pointers to objects stay valid until the
// next Reload (ReloadJobs for jobs). Only the manager adds jobs to JobObjects or takes them out.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "deskpane/cache/cached_objects.h"

namespace deskpane {

template <class T>
using ObjectList = std::vector<std::unique_ptr<T>>;

class TcvnObjectMgr {
 public:
  // Loads all six lists.
  TcvnObjectMgr();

  ObjectList<TcvnQueue> QueueObjects;
  ObjectList<TcvnFileAssoc> FileAssocObjects;
  ObjectList<TcvnDestination> DestinationObjects;
  ObjectList<TcvnHost> HostObjects;
  ObjectList<TcvnProtocol> ProtocolObjects;
  ObjectList<TcvnJob> JobObjects;

  void LoadAll();
  void FreeAll();
  void Reload();
  void ReloadJobs();

  void LoadQueues();
  void LoadFileAssocs();
  void LoadDestinations();
  void LoadHosts();
  void LoadProtocols();
  void LoadJobs();

  // One job as the library holds it now, brought into JobObjects (added, replaced, or dropped
  // when it is gone), without reading any other job: the job, or null when it is gone.
  TcvnJob* refresh_job(std::uint32_t id);
  // The jobs of `ids` as the library holds them now, read together in one look at the store:
  // each brought into JobObjects as refresh_job brings it. False when the store could not be
  // read (nothing changed).
  [[nodiscard]] bool refresh_jobs(const std::vector<std::uint32_t>& ids);
  // Brings JobObjects to the jobs the store holds now, reading only the jobs it did not list:
  // new jobs are read, gone ones dropped; jobs listed already are left as they are. The ids
  // of the jobs added or dropped; nullopt when the store could not be read (nothing changed).
  // Once it listed every job, it learns of new ones from the keys made since.
  [[nodiscard]] std::optional<std::vector<std::uint32_t>> refresh_job_ids();

  // Sends deletions, additions and modifications of queues, file associations, destinations
  // and hosts, in that order. What the library took loses its change flags; a change it
  // refused stays marked. False when the library refused a change.
  [[nodiscard]] bool ApplyChanges() const;

  // The object with the id; null when there is none or it is marked deleted.
  TcvnQueue* FindQueue(std::uint32_t id) const;
  TcvnDestination* FindDestination(std::uint32_t id) const;
  TcvnHost* FindHost(std::uint32_t id) const;
  TcvnProtocol* FindProtocol(std::uint32_t id) const;
  TcvnJob* FindJob(std::uint32_t id) const;

  // New empty objects with fresh identifiers, appended to their list; null when the library
  // gives no identifier.
  TcvnQueue* new_queue();
  TcvnDestination* new_destination();
  TcvnHost* new_host();

 private:
  [[nodiscard]] std::optional<std::vector<std::uint32_t>> jobs_made_since(std::int64_t mark);
  [[nodiscard]] std::optional<std::vector<std::uint32_t>> refresh_all_job_ids();
  void keep_jobs_by_id();

  // JobObjects is in ascending id order (as loaded, or since it was put in order), and every
  // change keeps it so.
  bool jobs_by_id_ = true;
  // Every job key made up to this mark has been listed; nothing before the first listing.
  std::optional<std::int64_t> job_key_mark_;
  // The size of the last job list: jobs are listed often and many, and a buffer of about
  // their size saves the library a second reading of them all.
  std::uint32_t job_list_bytes_ = 0;
};

}  // namespace deskpane
