#pragma once
// One table per kind names each value that an object shares with the library's record: the
// object's member and the record's field. Loading and packing both walk it, so a value is
// added in one place. The identifier is copied by the walkers themselves.

#include <array>
#include <cstdint>
#include <string>

#include "deskpane/cache/cached_objects.h"
#include "spoolcore/spoolcore.h"

namespace deskpane {

template <class Object, class Record>
struct RecordField {
  std::uint32_t Object::*number = nullptr;
  std::uint32_t Record::*record_number = nullptr;
  std::string Object::*text = nullptr;
  const char* Record::*record_text = nullptr;
};

template <class Object, class Record>
constexpr RecordField<Object, Record> number(std::uint32_t Object::*member, std::uint32_t Record::*field) {
  return {member, field, nullptr, nullptr};
}
template <class Object, class Record>
constexpr RecordField<Object, Record> text(std::string Object::*member, const char* Record::*field) {
  return {nullptr, nullptr, member, field};
}

inline constexpr std::array kQueueFields{
    text(&TcvnQueue::Name, &QueueRecord::Name),
    number(&TcvnQueue::CopyCount, &QueueRecord::CopyCount),
    number(&TcvnQueue::DestinationType, &QueueRecord::DestinationType),
    number(&TcvnQueue::PrintOptions, &QueueRecord::PrintOptions),
    number(&TcvnQueue::Schedule, &QueueRecord::Schedule),
    number(&TcvnQueue::IsDynamic, &QueueRecord::IsDynamic),
    number(&TcvnQueue::Protocol, &QueueRecord::Protocol),
    text(&TcvnQueue::Transformations, &QueueRecord::Transformations),
    text(&TcvnQueue::Destinations, &QueueRecord::Destinations),
    text(&TcvnQueue::NameValuePairs, &QueueRecord::NameValuePairs),
};

inline constexpr std::array kFileAssocFields{
    text(&TcvnFileAssoc::Pattern, &FileAssocRecord::Pattern),
    text(&TcvnFileAssoc::Name, &FileAssocRecord::Name),
    number(&TcvnFileAssoc::Queue, &FileAssocRecord::Queue),
};

inline constexpr std::array kDestinationFields{
    text(&TcvnDestination::Name, &DestinationRecord::Name),
    number(&TcvnDestination::Host, &DestinationRecord::Host),
    number(&TcvnDestination::Protocol, &DestinationRecord::Protocol),
    number(&TcvnDestination::Port, &DestinationRecord::Port),
    number(&TcvnDestination::IsDynamic, &DestinationRecord::IsDynamic),
    text(&TcvnDestination::NameValuePairs, &DestinationRecord::NameValuePairs),
};

inline constexpr std::array kHostFields{
    text(&TcvnHost::Name, &HostRecord::Name),
    text(&TcvnHost::Address, &HostRecord::Address),
    number(&TcvnHost::Timeout, &HostRecord::Timeout),
};

inline constexpr std::array kProtocolFields{
    text(&TcvnProtocol::Name, &ProtocolRecord::Name),
    number(&TcvnProtocol::Port, &ProtocolRecord::Port),
};

// The times are converted apart; the record's CFFile is not read.
inline constexpr std::array kJobFields{
    text(&TcvnJob::Name, &JobRecord::Name),
    text(&TcvnJob::UserName, &JobRecord::UserName),
    text(&TcvnJob::HostName, &JobRecord::HostName),
    text(&TcvnJob::FilePath, &JobRecord::FilePath),
    text(&TcvnJob::DynaDest, &JobRecord::DynaDest),
    text(&TcvnJob::DynaDestAttrs, &JobRecord::DynaDestAttrs),
    number(&TcvnJob::CompletionStatus, &JobRecord::CompletionStatus),
    number(&TcvnJob::QueueID, &JobRecord::QueueID),
    number(&TcvnJob::HostID, &JobRecord::HostID),
};

// The index of the entry that holds the record field of the library's field `column` (a
// spoolcore Field); N when the object does not hold it.
template <class Object, class Record, std::size_t N, class LibraryField>
constexpr std::size_t member_index(const std::array<RecordField<Object, Record>, N>& table,
                                   const LibraryField& column) {
  for (std::size_t i = 0; i < N; ++i) {
    if (column.record_text && table[i].record_text == column.record_text) return i;
    if (column.record_number && table[i].record_number == column.record_number) return i;
  }
  return N;
}

template <class Object, class Record, std::size_t N>
void copy_from_record(const std::array<RecordField<Object, Record>, N>& table, const Record& record, Object& object) {
  object.Id = record.Id;
  for (const auto& field : table) {
    if (field.number) object.*field.number = record.*field.record_number;
    if (field.text) {
      const char* value = record.*field.record_text;
      object.*field.text = value ? value : "";
    }
  }
}

// The record's texts point at the object's own strings: use it only while the object lives.
template <class Object, class Record, std::size_t N>
Record pack_record(const std::array<RecordField<Object, Record>, N>& table, const Object& object) {
  Record record{};
  record.Id = object.Id;
  for (const auto& field : table) {
    if (field.number) record.*field.record_number = object.*field.number;
    if (field.text) record.*field.record_text = (object.*field.text).c_str();
  }
  return record;
}

}  // namespace deskpane
