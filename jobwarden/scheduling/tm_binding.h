#pragma once
// The pairing of a job with one destination and its host: the destination's options, its
// protocol and port, and its own retry state.

#include <cstdint>
#include <string>

#include "jobwarden/library_thread/job_store.h"
#include "jobwarden/scheduling/attribute_list.h"
#include "jobwarden/status/status_source.h"

namespace jobwarden {

class CTmJob;
class CTmHost;

class CTmBinding final : public CStatusSource {
 public:
  static constexpr std::int32_t kRefusalDelay = 5;  // seconds

  CTmBinding(CTmJob& job, CTmHost& host, const TmDestData& destination, std::uint32_t copy_count);

  const CStatusSource* Owner() const override { return this; }
  std::string DocumentName() const override;
  std::string HostText() const override;
  std::uint32_t JobId() const override;
  std::uint32_t HostId() const override;

  // The job's print time; after a retry, not before the next try either.
  std::int64_t DueTime() const;
  // One retry step: the next try moves later the more often the binding was retried.
  void Backoff();
  // Forgets the retries: due at once.
  void ResetBackoff();
  // The host refused the connection: try again after the refusal delay.
  void Postpone();

  const CAttributeList& Attributes() const { return attributes_; }
  CTmJob& job() const { return job_; }
  CTmHost& host() const { return host_; }
  std::uint32_t protocol() const { return protocol_; }
  std::uint32_t port() const { return port_; }
  std::uint32_t destination_id() const { return destination_id_; }
  std::uint32_t copy_count() const { return copy_count_; }
  std::int64_t next_try() const { return next_try_; }
  std::int32_t retry_count() const { return retry_count_; }
  [[nodiscard]] bool queued() const { return queued_; }
  void set_queued(bool queued) { queued_ = queued; }

 private:
  CAttributeList attributes_;
  CTmJob& job_;
  CTmHost& host_;
  std::uint32_t protocol_;
  std::uint32_t port_;
  std::uint32_t destination_id_;
  std::uint32_t copy_count_;
  std::int64_t next_try_ = 0;
  std::int32_t retry_count_ = 0;
  bool queued_ = false;  // in its host's queue
};

}  // namespace jobwarden
