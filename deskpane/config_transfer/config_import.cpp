/*
 * Checks a parsed registry script against what a configuration may hold, and applies it only when
 * nothing is wrong. script_kinds builds, once, the values each list's objects may carry from the
 * kinds' field tables; place_of maps a change's key path to the product key, a list key or an
 * object key; change_fault and value_fault turn any mismatch into a "line N: ..." message.
 * import_config_script gathers the parser's errors and these faults, and calls apply_script only
 * when there are none.
 */
#include "deskpane/config_transfer/config_import.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "spoolcore/private/store_keys.h"
#include "spoolcore/store/reg_destination.h"
#include "spoolcore/store/reg_host.h"
#include "spoolcore/store/reg_queue.h"

namespace deskpane {
namespace {

namespace reg = platform::registry;
namespace keys = spoolcore::store_keys;
using reg::ScriptChange;
using reg::ValueType;

struct AllowedValue {
  std::string_view name;  // empty: the key's default value
  ValueType type;
};

struct ScriptKind {
  std::string_view list;
  std::vector<AllowedValue> values;
};

// The values of a kind that a script may set, with the types the store gives them: those that
// callers of the library see, as its field table names them. A value that only the library
// moves (a queue's round-robin position) is no part of a configuration.
template <class Kind>
ScriptKind script_kind(std::string_view list) {
  // Only fields seen_by_callers are allowed; a text field must arrive as Sz, every other field as
  // Dword.
  ScriptKind kind{list, {}};
  for (const auto& field : Kind::kFields) {
    if (field.seen_by_callers())
      kind.values.push_back({field.value_name, field.text ? ValueType::Sz : ValueType::Dword});
  }
  return kind;
}

const std::array<ScriptKind, 3>& script_kinds() {
  // Built on the first call and kept for the program's life, so the kind pointers that place_of
  // returns stay valid.
  static const std::array<ScriptKind, 3> kKinds{
      script_kind<spoolcore::QueueKind>(keys::kQueues),
      script_kind<spoolcore::DestinationKind>(keys::kDestinations),
      script_kind<spoolcore::HostKind>(keys::kHosts),
  };
  return kKinds;
}

bool same_name(std::string_view a, std::string_view b) {
  // Names compare byte by byte without regard to case, so "queues" matches the list name however
  // the store spells it.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool is_object_key_name(std::string_view name) {
  return name.size() == 8 && std::all_of(name.begin(), name.end(),
                                         [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

std::vector<std::string_view> split_names(std::string_view path) {
  std::vector<std::string_view> names;
  // Splits on backslashes: "a\b" gives {"a", "b"}, two backslashes in a row give an empty name
  // between them, and a trailing backslash adds no empty name.
  while (!path.empty()) {
    const std::size_t cut = path.find('\\');
    names.push_back(path.substr(0, cut));
    path = cut == path.npos ? std::string_view() : path.substr(cut + 1);
  }
  return names;
}

// Where a change lands: the product key, a list key, or an object of a kind.
struct Place {
  enum class What { Product, List, Object } what;
  const ScriptKind* kind = nullptr;
};

std::optional<Place> place_of(std::string_view subpath) {
  const std::vector<std::string_view> names = split_names(subpath);
  const std::vector<std::string_view> product = split_names(keys::kProduct);
  // With a product path of n names, only n (the product key), n+1 (a list key) and n+2 (an object
  // key) can be valid.
  if (names.size() < product.size() || names.size() > product.size() + 2) return std::nullopt;
  for (std::size_t i = 0; i < product.size(); ++i) {
    if (!same_name(names[i], product[i])) return std::nullopt;
  }
  if (names.size() == product.size()) return Place{Place::What::Product};
  for (const ScriptKind& kind : script_kinds()) {
    if (!same_name(names[product.size()], kind.list)) continue;
    if (names.size() == product.size() + 1) return Place{Place::What::List, &kind};
    // At depth n+2 only the last name is checked, against the eight-hex-digit form; any other name
    // falls through to the refusal.
    if (is_object_key_name(names.back())) return Place{Place::What::Object, &kind};
  }
  return std::nullopt;
}

std::string at_line(const ScriptChange& change, std::string_view what) {
  return "line " + std::to_string(change.line) + ": " + std::string(what);
}

std::string type_name(ValueType type) { return type == ValueType::Dword ? "a dword" : "a text"; }

std::optional<std::string> value_fault(const ScriptChange& change, const Place& place) {
  const std::string shown = change.name.empty() ? "the default value" : "the value \"" + change.name + "\"";
  // A script may create a list key but may set no value in it.
  if (place.what == Place::What::List) return at_line(change, "the list key holds no values");
  std::optional<AllowedValue> allowed;
  if (place.what == Place::What::Product) {
    if (same_name(change.name, keys::kFirstRun)) allowed = AllowedValue{keys::kFirstRun, ValueType::Dword};
  } else {
    // Within an object key the value is looked up among the kind's allowed names, without regard
    // to case.
    for (const AllowedValue& value : place.kind->values) {
      if (same_name(change.name, value.name)) allowed = value;
    }
  }
  if (!allowed) return at_line(change, shown + " is not part of a configuration");
  // For example, a value whose field is a text but that the script sets as dword gives "... must
  // be a text".
  if (change.type != allowed->type) return at_line(change, shown + " must be " + type_name(allowed->type));
  return std::nullopt;
}

std::optional<std::string> change_fault(const ScriptChange& change) {
  // Deletions are refused whatever key they name, before the place is even looked at.
  if (change.kind == ScriptChange::Kind::DeleteTree || change.kind == ScriptChange::Kind::DeleteValue)
    return at_line(change, "a configuration script deletes nothing");
  // Any root other than HKEY_CURRENT_USER gives no place and so the key fault below.
  const std::optional<Place> place = change.root == reg::RootKey::CurrentUser ? place_of(change.subpath) : std::nullopt;
  if (!place) {
    return at_line(change, "the key \"" + change.hive + (change.subpath.empty() ? "" : "\\") + change.subpath +
                               "\" is not part of a configuration");
  }
  // Other changes only create a key, so a valid place is all they need.
  if (change.kind == ScriptChange::Kind::SetValue) return value_fault(change, *place);
  return std::nullopt;
}

}  // namespace

std::vector<std::string> config_script_faults(const reg::ParsedScript& script) {
  std::vector<std::string> faults;
  for (const ScriptChange& change : script.changes) {
    if (std::optional<std::string> fault = change_fault(change)) faults.push_back(std::move(*fault));
  }
  return faults;
}

bool import_config_script(std::string_view text, std::vector<std::string>& errors) {
  const reg::ParsedScript script = reg::parse_script(text);
  // Parser errors come first and configuration faults after them, so the user sees every problem
  // of the file at once; the store is written only when both are empty.
  errors = script.errors;
  for (std::string& fault : config_script_faults(script)) errors.push_back(std::move(fault));
  if (!errors.empty()) return false;
  std::string error;
  if (reg::apply_script(script, error) != reg::Status::Ok) {
    // Here errors was empty, so the apply error is its only entry.
    errors.push_back(error);
    return false;
  }
  return true;
}

}  // namespace deskpane
