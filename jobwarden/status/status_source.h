#pragma once
// The base of every task-manager object that reports status (job, binding, host, sessions,
// connections, goals). Each names the job and host its reports belong to by asking the object
// that answers for it, its owner; an object without an owner names job 0 and host 0.

#include <cstdint>
#include <string>

namespace jobwarden {

class CStatusSource {
 public:
  virtual ~CStatusSource() = default;

  // The object that answers for this one, or nullptr.
  virtual const CStatusSource* Owner() const = 0;
  virtual std::string DocumentName() const {
    const CStatusSource* owner = Owner();
    return owner ? owner->DocumentName() : std::string();
  }
  virtual std::string HostText() const {
    const CStatusSource* owner = Owner();
    return owner ? owner->HostText() : std::string();
  }
  virtual std::uint32_t JobId() const {
    const CStatusSource* owner = Owner();
    return owner ? owner->JobId() : 0;
  }
  virtual std::uint32_t HostId() const {
    const CStatusSource* owner = Owner();
    return owner ? owner->HostId() : 0;
  }
};

}  // namespace jobwarden
