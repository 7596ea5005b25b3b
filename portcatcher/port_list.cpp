/*
 * Holds the monitor's ports in std::list, so each record keeps its address, and that address is
 * what a port handle is. remove_port splices a still-open record into removed_open_ instead of
 * destroying it. close_handle destroys it there when its count reaches zero, and record_of_handle
 * searches both lists by address.
 */
#include "portcatcher/port_list.h"

#include <algorithm>

#include "portcatcher/record_text.h"

namespace portcatcher {
namespace {

// Only ASCII letters fold, so names that differ in non-ASCII letters never match.
char fold(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold(x) == fold(y); });
}

template <typename List>
auto find_in(List& list, std::string_view name) {
  return std::find_if(list.begin(), list.end(),
                      [&](const VirtualPortRecord& r) { return equal_ignoring_case(r.port_name, name); });
}

}  // namespace

VirtualPortList::VirtualPortList(std::string_view monitor_name, std::string_view description,
                                 std::string_view first_port)
    : monitor_name_(monitor_name), description_(description) {
  (void)add_port_if_empty(first_port, 0);  // the list is empty: it is added
}

bool VirtualPortList::add_port_if_empty(std::string_view name, std::uint32_t flags) {
  // Returns true even when nothing is added, whether the list already had a record or the name did
  // not fit.
  if (records_.empty() && fits_record(name)) records_.emplace_back(std::string(name), flags);
  return true;
}

VirtualPortRecord* VirtualPortList::find_port(std::string_view name) {
  auto it = find_in(records_, name);
  return it == records_.end() ? nullptr : &*it;
}

bool VirtualPortList::remove_port(std::string_view name) {
  auto it = find_in(records_, name);
  if (it == records_.end()) return false;
  // The caller that holds it open may still use it: it stays until its last ClosePort.
  if (it->open_handles > 0)
    removed_open_.splice(removed_open_.end(), records_, it);
  else
    records_.erase(it);
  return true;
}

VirtualPortRecord* VirtualPortList::record_of_handle(void* handle) {
  for (auto* list : {&records_, &removed_open_})
    for (auto& record : *list)
      if (&record == handle) return &record;
  return nullptr;
}

void VirtualPortList::close_handle(VirtualPortRecord& record) {
  if (record.open_handles > 0) --record.open_handles;
  if (record.open_handles > 0) return;
  // A listed record stays at zero handles; only a removed one is destroyed here.
  removed_open_.remove_if([&](const VirtualPortRecord& r) { return &r == &record; });
}

}  // namespace portcatcher
