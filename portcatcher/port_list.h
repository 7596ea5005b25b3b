#pragma once
// The monitor's ports. The list is created holding its first port, so "Pella" exists from the
// start; a port removed while a caller still holds it open stays alive, outside the list,
// until its last ClosePort.

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <string_view>

#include "portcatcher/port_record.h"

namespace portcatcher {

class VirtualPortList {
 public:
  VirtualPortList(std::string_view monitor_name, std::string_view description, std::string_view first_port);

  const std::string& monitor_name() const { return monitor_name_; }
  const std::string& description() const { return description_; }
  const std::list<VirtualPortRecord>& records() const { return records_; }

  // Adds a record only when the list is empty. Always true; a name that a record cannot hold
  // (invalid UTF-8, 260 characters or more) is not added.
  [[nodiscard]] bool add_port_if_empty(std::string_view name, std::uint32_t flags);
  // The first record whose name equals `name` ignoring case, or null.
  VirtualPortRecord* find_port(std::string_view name);
  // Unlinks the first record whose name equals `name` ignoring case; false when none does.
  [[nodiscard]] bool remove_port(std::string_view name);
  std::size_t count_ports() const { return records_.size(); }

  // A handle is one of the records, listed or removed but still open.
  VirtualPortRecord* record_of_handle(void* handle);
  // ClosePort: one handle less; a removed record goes with its last handle.
  void close_handle(VirtualPortRecord& record);

 private:
  std::list<VirtualPortRecord> records_;
  std::list<VirtualPortRecord> removed_open_;
  std::string monitor_name_;
  std::string description_;
};

}  // namespace portcatcher
