/*
 * Edits the cached queue, destination and protocol objects and marks a changed object modified. A
 * queue keeps its transformations, destinations and options both as joined texts and as lists.
 * split_texts and join_texts convert between the two forms, so list edits reach the texts only
 * after join_texts.
 */
#include "deskpane/cache/cached_objects.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "deskpane/gen_funcs/gen_funcs.h"

namespace deskpane {
namespace {

// Gives eight uppercase hex digits with leading zeros, the form in which destinations are stored:
// 0x1A2B gives "00001A2B". Nine bytes hold the eight digits and the terminator.
std::string eight_hex_digits(std::uint32_t id) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", id);
  return text;
}

}  // namespace

void TcvnQueue::SetIsDynamic(std::uint32_t value) {
  // Marks the queue modified only when the value changes between zero and non-zero: a change from
  // 1 to 2 is stored but not marked.
  const bool changes = (IsDynamic != 0) != (value != 0);
  IsDynamic = value;
  if (changes) MarkModified();
}

std::uint32_t TcvnQueue::GetProtocol() {
  // A zero protocol is read as 1 and stored so, without marking the queue modified.
  if (Protocol == 0) Protocol = 1;
  return Protocol;
}

std::uint32_t TcvnQueue::DestinationAt(std::int64_t index) const {
  // An index outside the list gives 0; a valid one passes the stored text to
  // hex_ident_before_comma.
  if (index < 0 || static_cast<std::uint64_t>(index) >= DestinationIdList.size()) return 0;
  return hex_ident_before_comma(DestinationIdList[static_cast<std::size_t>(index)]);
}

void TcvnQueue::ClearDestinations() {
  MarkModified();
  DestinationIdList.clear();
}

void TcvnQueue::AddDestination(std::uint32_t id) {
  MarkModified();
  DestinationIdList.push_back(eight_hex_digits(id));
}

void TcvnQueue::RemoveDestination(std::uint32_t id) {
  MarkModified();
  // Matches the exact eight-digit text, so an entry stored in another form is not removed; the
  // queue is marked modified either way.
  const auto found = std::find(DestinationIdList.begin(), DestinationIdList.end(), eight_hex_digits(id));
  if (found != DestinationIdList.end()) DestinationIdList.erase(found);
}

void TcvnQueue::ExchangeDestinations(std::size_t i, std::size_t j) {
  // Indices outside the list swap nothing, but the queue is still marked modified.
  MarkModified();
  if (i < DestinationIdList.size() && j < DestinationIdList.size())
    std::swap(DestinationIdList[i], DestinationIdList[j]);
}

void TcvnQueue::SetOptionValue(std::string_view name, std::string_view value) {
  if (set_option_value(OptionList, name, value)) MarkModified();
}

void TcvnQueue::split_texts() {
  TransformationList = split_list(Transformations);
  DestinationIdList = split_list(Destinations);
  OptionList = split_list(NameValuePairs);
}

void TcvnQueue::join_texts() {
  Transformations = join_list(TransformationList);
  Destinations = join_list(DestinationIdList);
  NameValuePairs = join_list(OptionList);
}

void TcvnDestination::SetAttribute(std::string_view name, std::string_view value) {
  if (set_option_value(AttributeList, name, value)) MarkModified();
}

const TcvnNameValueDef* TcvnProtocol::DefAt(std::int64_t index) const {
  if (index < 0 || static_cast<std::uint64_t>(index) >= DefList.size()) return nullptr;
  return &DefList[static_cast<std::size_t>(index)];
}

}  // namespace deskpane
