#pragma once
// The objects of the management program's cache: one per queue, file association, destination,
// host, protocol and job, copied from the library's records. Setters mark an object modified
// only when a value changes; nothing reaches the library before TcvnObjectMgr::ApplyChanges.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "deskpane/cache/local_time.h"
#include "deskpane/cache/protocol_defs.h"
#include "deskpane/cache/text_lists.h"

namespace deskpane {

class TcvnObject {
 public:
  static constexpr std::uint8_t kModified = 1;
  static constexpr std::uint8_t kDeleted = 2;
  static constexpr std::uint8_t kNew = 4;

  std::uint32_t Id = 0;
  std::uint8_t Flags = 0;

  void MarkModified() { Flags |= kModified; }
  void MarkDeleted() { Flags |= kDeleted; }
  [[nodiscard]] bool is_deleted() const { return (Flags & kDeleted) != 0; }

 protected:
  // Sets the field and marks the object when the value differs.
  template <class T, class U>
  void change(T& field, const U& value) {
    if (field == value) return;
    field = value;
    MarkModified();
  }
};

class TcvnQueue : public TcvnObject {
 public:
  std::string Name;
  std::uint32_t CopyCount = 0;
  std::uint32_t DestinationType = 0;
  std::uint32_t PrintOptions = 0;
  std::uint32_t Schedule = 0;
  std::uint32_t IsDynamic = 0;
  std::uint32_t Protocol = 0;
  std::string Transformations;
  std::string Destinations;
  std::string NameValuePairs;
  TextList TransformationList;
  TextList DestinationIdList;  // eight upper-case hex digits each, in trying order
  TextList OptionList;         // name=value

  void SetName(std::string_view value) { change(Name, value); }
  void SetCopyCount(std::uint32_t value) { change(CopyCount, value); }
  void SetDestinationType(std::uint32_t value) { change(DestinationType, value); }
  void SetPrintOptions(std::uint32_t value) { change(PrintOptions, value); }
  void SetIsDynamic(std::uint32_t value);
  std::uint32_t GetProtocol();
  std::size_t DestinationCount() const { return DestinationIdList.size(); }
  // 0 for any index outside the list.
  std::uint32_t DestinationAt(std::int64_t index) const;
  void ClearDestinations();
  void AddDestination(std::uint32_t id);
  void RemoveDestination(std::uint32_t id);
  void ExchangeDestinations(std::size_t i, std::size_t j);
  std::string GetOptionValue(std::string_view name) const { return option_value(OptionList, name); }
  void SetOptionValue(std::string_view name, std::string_view value);
  void ClearOptions() { OptionList.clear(); }

  // The lists from the texts after loading; the texts from the lists before saving.
  void split_texts();
  void join_texts();
};

class TcvnFileAssoc : public TcvnObject {
 public:
  std::string Name;
  std::string Pattern;
  std::uint32_t Queue = 0;
  void split_texts() {}
  void join_texts() {}
};

class TcvnDestination : public TcvnObject {
 public:
  std::string Name;
  std::uint32_t Host = 0;
  std::uint32_t Protocol = 0;
  std::uint32_t Port = 0;
  std::string NameValuePairs;
  std::uint32_t IsDynamic = 0;
  TextList AttributeList;  // name=value; an empty text is one empty entry

  void SetName(std::string_view value) { change(Name, value); }
  void SetHost(std::uint32_t value) { change(Host, value); }
  void SetProtocol(std::uint32_t value) { change(Protocol, value); }
  void SetPort(std::uint32_t value) { change(Port, value); }
  std::string GetAttribute(std::string_view name) const { return option_value(AttributeList, name); }
  void SetAttribute(std::string_view name, std::string_view value);
  void ClearAttributes() { AttributeList.clear(); }

  void split_texts() { AttributeList = split_attributes(NameValuePairs); }
  void join_texts() { NameValuePairs = join_list(AttributeList); }
};

class TcvnHost : public TcvnObject {
 public:
  static constexpr std::uint32_t kNewHostTimeout = 300;
  std::string Name;
  std::string Address;
  std::uint32_t Timeout = 0;  // seconds

  void SetName(std::string_view value) { change(Name, value); }
  void SetAddress(std::string_view value) { change(Address, value); }
  void split_texts() {}
  void join_texts() {}
};

class TcvnProtocol : public TcvnObject {
 public:
  std::string Name;
  std::uint32_t Port = 0;
  std::vector<TcvnNameValueDef> DefList;

  std::size_t DefCount() const { return DefList.size(); }
  // Null for an index outside the list.
  const TcvnNameValueDef* DefAt(std::int64_t index) const;
};

class TcvnJob : public TcvnObject {
 public:
  std::string Name;  // the document name
  LocalDateTime SubmitTime;
  std::uint32_t submit_seconds = 0;  // the same instant as a number, for ordering jobs
  LocalDateTime CompleteTime;
  LocalDateTime PrintTime;
  std::string UserName;
  std::string HostName;
  std::string FilePath;
  std::string DynaDest;
  std::string DynaDestAttrs;
  std::uint32_t CompletionStatus = 0;  // the job state, 0x1000 = has warnings
  std::uint32_t QueueID = 0;
  std::uint32_t HostID = 0;

  void SetHostID(std::uint32_t id) { HostID = id; }
};

}  // namespace deskpane
