// Applying a parsed registry script: every hive that it touches in one transaction, and all
// of them rolled back when any change fails.
#include <map>
#include <memory>

#include "platform/registry/key_path.h"
#include "platform/registry/regscript.h"

namespace platform::registry {
namespace {

// One per hive name. The transaction sits behind a pointer because it can only be made once `root`
// is open. `changes` points into the parsed script, so the script must outlive this work.
struct HiveWork {
  RegKey root;
  std::unique_ptr<Transaction> transaction;
  std::vector<const ScriptChange*> changes;
};

std::string failure_text(int line, const std::string& what, Status status) {
  return "line " + std::to_string(line) + ": cannot change " + what + ": " + status_message(status);
}

// A user's hive name is "HKEY_USERS\<SID>". Skipping the root's name and its backslash leaves the
// SID, which is then created or opened below HKEY_USERS. Any other root is opened at its top with
// an empty path.
Status open_hive_root(const ScriptChange& change, RegKey& root) {
  if (change.root != RootKey::Users) return create_key(change.root, "", root);
  std::string_view users = root_key_name(RootKey::Users);
  return create_key(RootKey::Users, std::string_view(change.hive).substr(users.size() + 1), root);
}

// A missing key or value under DeleteTree or DeleteValue counts as success, so deleting something
// twice, or something never made, still applies. SetValue creates its key first, so a value line
// works even without a matching CreateKey.
Status apply_change(const RegKey& root, const ScriptChange& change) {
  RegKey key;
  Status status = Status::Ok;
  switch (change.kind) {
    case ScriptChange::Kind::CreateKey: return root.create(change.subpath, key);
    case ScriptChange::Kind::DeleteTree:
      status = root.delete_tree(change.subpath);
      return status == Status::NotFound ? Status::Ok : status;
    case ScriptChange::Kind::SetValue:
      if (status = root.create(change.subpath, key); status != Status::Ok) return status;
      return key.set_value(change.name, change.type, change.data);
    case ScriptChange::Kind::DeleteValue:
      status = root.open(change.subpath, Access::All, key);
      if (status == Status::Ok) status = key.delete_value(change.name);
      return status == Status::NotFound ? Status::Ok : status;
  }
  // Reached only when `kind` holds a number outside the enum.
  return Status::InvalidParameter;
}

}  // namespace

// Works in three passes. It opens every hive and starts its transaction before any change, then
// applies the changes hive by hive, then commits each hive. Each error is reported against a
// script line.
Status apply_script(const ParsedScript& script, std::string& error) {
  if (!script.errors.empty()) {
    error = script.errors.front();
    return Status::InvalidParameter;
  }
  // Sorted by hive name, so that two importers take the hives' locks in the same order.
  std::map<std::string, HiveWork> hives;
  // Within a hive, changes keep script order. A key line's CreateKey therefore runs before the
  // values listed under it.
  for (const ScriptChange& change : script.changes) hives[change.hive].changes.push_back(&change);
  for (auto& [name, work] : hives) {
    const ScriptChange& first = *work.changes.front();
    if (Status status = open_hive_root(first, work.root); status != Status::Ok) {
      error = failure_text(first.line, name, status);
      return status;
    }
    work.transaction = std::make_unique<Transaction>(work.root);
    if (Status status = work.transaction->status(); status != Status::Ok) {
      error = failure_text(first.line, name, status);
      return status;
    }
  }
  for (auto& [name, work] : hives) {
    for (const ScriptChange* change : work.changes) {
      if (Status status = apply_change(work.root, *change); status != Status::Ok) {
        error = failure_text(change->line, join_path(name, change->subpath), status);
        return status;  // every transaction rolls back as `hives` goes
      }
    }
  }
  // A commit that fails is reported against the first line of that hive's changes.
  for (auto& [name, work] : hives) {
    if (Status status = work.transaction->commit(); status != Status::Ok) {
      error = failure_text(work.changes.front()->line, name, status);
      return status;
    }
  }
  return Status::Ok;
}

// Parse errors are returned all at once and nothing is applied. An apply failure adds its single
// message to `errors`.
Status import_script(std::string_view text, std::vector<std::string>& errors) {
  ParsedScript script = parse_script(text);
  if (!script.errors.empty()) {
    errors = std::move(script.errors);
    return Status::InvalidParameter;
  }
  std::string error;
  Status status = apply_script(script, error);
  if (status != Status::Ok) errors.push_back(std::move(error));
  return status;
}

}  // namespace platform::registry
