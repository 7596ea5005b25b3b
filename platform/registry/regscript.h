#pragma once
// Registry scripts (REGEDIT4): the text form in which keys and values are exported and
// imported.
//
//   REGEDIT4
//
//   [HKEY_LOCAL_MACHINE\Software\Corvane\Pellanor]
//   @="the default value"
//   "TargetDir"="/usr/local/lib/pellanor"
//   "Count"=dword:0000000a
//   "Data"=hex:01,02,ff
//   "Path"=hex(2):25,00           REG_EXPAND_SZ; hex(7): REG_MULTI_SZ, hex(0): REG_NONE
//   "Old"=-                       deletes the value
//   [-HKEY_CURRENT_USER\Software\Gone]   deletes the key and everything below it
//
// Texts escape "\" and the double quote with a backslash; hex data may continue on the next
// line after a trailing "\". Lines starting with ";" are comments. A text that cannot be
// written between quotes (one holding a NUL, CR or LF, or lacking its final NUL) is written
// as hex(1): so that it comes back byte for byte.
//
// Import parses the whole script first and applies nothing when any line is wrong; every
// error names its line ("line 12: ..."). The changes of each hive are then applied in one
// transaction per hive: a change that fails rolls back every hive of the script.

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/registry.h"

namespace platform::registry {

// Appends the script of `key` and everything below it to `out` (header included).
Status export_script(const RegKey& key, std::string& out);
Status export_script(std::string_view full_path, std::string& out);

struct ScriptChange {
  enum class Kind { CreateKey, DeleteTree, SetValue, DeleteValue };
  Kind kind = Kind::CreateKey;
  int line = 0;
  RootKey root = RootKey::LocalMachine;  // HKEY_CLASSES_ROOT is resolved to its machine key
  std::string hive;                      // "HKEY_USERS\<SID>" style hive name for grouping
  std::string subpath;                   // below the hive's root key
  std::string name;                      // of a value
  ValueType type = ValueType::None;
  std::vector<std::byte> data;
};

struct ParsedScript {
  std::vector<ScriptChange> changes;
  std::vector<std::string> errors;  // "line 12: ..."; empty when the script is sound
};

ParsedScript parse_script(std::string_view text);

// Applies a sound script. On failure `error` says which line failed and why.
Status apply_script(const ParsedScript& script, std::string& error);

// parse_script, then apply_script when the script is sound. InvalidParameter with the
// parse errors when it is not (nothing changed).
Status import_script(std::string_view text, std::vector<std::string>& errors);

}  // namespace platform::registry
