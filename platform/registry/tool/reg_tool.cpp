// pellanor-reg: the registry editor of the command line, to inspect and repair hives.
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/shown_input.h"
#include "platform/registry/key_path.h"
#include "platform/registry/registry.h"
#include "platform/registry/regscript.h"
#include "platform/registry/tool/value_text.h"

namespace reg = platform::registry;
using platform::files::shown_input;
using reg::Status;

namespace {

// Printed by usage() for every command line that run() cannot match; the exit codes it lists are
// the ones main returns.
constexpr const char* kUsage =
    "usage: pellanor-reg COMMAND ARGUMENTS\n"
    "  query KEY [NAME]             show a key (its values and subkeys) or one value\n"
    "  set KEY NAME TYPE [DATA...]  set a value, creating the key when missing\n"
    "  delete KEY [NAME]            delete a value, or a key with everything below it\n"
    "  export KEY [FILE]            write the key tree as a REGEDIT4 script (to stdout without FILE)\n"
    "  import FILE                  apply a REGEDIT4 script (FILE \"-\" reads stdin)\n"
    "KEY    HKLM\\..., HKCU\\..., HKU\\<SID>\\..., HKCR\\... (or HKEY_LOCAL_MACHINE\\... and so on)\n"
    "NAME   a value name; \"@\" or \"\" is the key's default value\n"
    "TYPE   REG_SZ, REG_EXPAND_SZ, REG_DWORD, REG_BINARY or REG_MULTI_SZ\n"
    "DATA   REG_DWORD: decimal or 0x hexadecimal; REG_BINARY: hex bytes such as 01,ff or 01ff;\n"
    "       REG_MULTI_SZ: one DATA argument per text (none for an empty list);\n"
    "       every other type: exactly one DATA argument\n"
    "Exit code 0 when done, 1 when not, 2 when a change of the machine hive was made but the copy\n"
    "that other users read could not be written (a warning says why).\n";

// The code that warn_of_stale_copy puts in place of 0 after a changing command, kept apart from
// the 1 of every other failure.
constexpr int kChangedWithStaleCopy = 2;

// Returns 1 like any failure, so a malformed command line exits as not done.
int usage() {
  std::cerr << kUsage;
  return 1;
}

int fail(const std::string& message) {
  std::cerr << "pellanor-reg: " << message << '\n';
  return 1;
}

// The "@" argument becomes the empty name the registry uses for the default value; every other
// argument passes through unchanged.
std::string value_name(const std::string& argument) { return argument == "@" ? std::string() : argument; }

// The reverse, for display only: an empty name is shown as (Default).
std::string shown_name(const std::string& name) { return name.empty() ? "(Default)" : name; }

// A failure on a key, or on one of its values: a name over its limit is the reason, whatever
// the registry said; the key path and the value name show at most 200 characters.
int fail(const std::string& path, Status status, const std::optional<std::string>& value = std::nullopt) {
  // A path that does not parse skips the key-name check and falls through to the general message.
  const auto parsed = reg::parse_key_path(path);
  // The key name is checked before the value name, so when both are too long the key's text is
  // reported.
  if (auto text = parsed ? reg::overlong_key_name_text(parsed->second) : std::nullopt) return fail(*text);
  if (auto text = value ? reg::overlong_value_name_text(*value) : std::nullopt) return fail(*text);
  std::string what = shown_input(path);
  // The name is bounded after the empty name becomes (Default), so the default value reads as such
  // in the message.
  if (value) what += " value " + shown_input(shown_name(*value));
  return fail(what + ": " + reg::status_message(status));
}

void print_value(const std::string& name, const reg::Value& value) {
  std::cout << "    " << shown_name(name) << "    " << reg::tool::type_name(value.type) << "    "
            << reg::tool::data_text(value) << '\n';
}

int query(const std::string& path, const std::vector<std::string>& rest) {
  reg::RegKey key;
  if (Status status = reg::open_key(path, reg::Access::Read, key); status != Status::Ok) return fail(path, status);
  // Held until return, so both enumerations below read the same state.
  reg::Snapshot snapshot(key);  // values and subkeys as of one moment
  std::cout << key.path() << '\n';
  // With NAME, only that value is printed under the key path, and no subkeys are listed.
  if (rest.size() == 1) {
    reg::Value value;
    std::string name = value_name(rest.front());
    if (Status status = key.get_value(name, value); status != Status::Ok) return fail(path, status, name);
    print_value(name, value);
    return 0;
  }
  std::string name;
  reg::Value value;
  Status status;
  // Indexes run from 0 until the registry answers something other than Ok; NoMoreItems is the
  // normal end, and anything else fails after the values printed so far.
  for (std::uint32_t i = 0; (status = key.enum_value(i, name, &value)) == Status::Ok; ++i) print_value(name, value);
  if (status != Status::NoMoreItems) return fail(path, status);
  std::vector<std::string> subkeys;
  // Subkey names are gathered before any is printed, so a failure midway prints none of them.
  for (std::uint32_t i = 0; (status = key.enum_key(i, name)) == Status::Ok; ++i) subkeys.push_back(name);
  if (status != Status::NoMoreItems) return fail(path, status);
  if (!subkeys.empty()) std::cout << '\n';
  // Each subkey is shown as a full path: a key shown as X with subkey B prints X\B.
  for (const std::string& subkey : subkeys) std::cout << key.path() << '\\' << subkey << '\n';
  return 0;
}

int set(const std::string& path, const std::vector<std::string>& rest) {
  // run makes sure rest holds at least NAME and TYPE, so rest[1] is the type and the data
  // arguments start at rest[2].
  auto type = reg::tool::type_of_name(rest[1]);
  if (!type) return fail("unknown value type \"" + shown_input(rest[1]) + "\"");
  std::string error;
  // Data is parsed and checked before the key is touched, so bad data leaves the registry
  // unchanged.
  auto data = reg::tool::data_of_arguments(*type, {rest.begin() + 2, rest.end()}, error);
  if (!data) return fail(error);
  reg::RegKey key;
  if (Status status = reg::create_key(path, key); status != Status::Ok) return fail(path, status);
  if (Status status = key.set_value(value_name(rest[0]), *type, *data); status != Status::Ok)
    return fail(path, status, value_name(rest[0]));
  return 0;
}

// Without NAME the whole key tree is deleted; with NAME only that value, and the key must already
// open with full access.
int remove(const std::string& path, const std::vector<std::string>& rest) {
  auto parsed = reg::parse_key_path(path);
  // An unparsable path becomes InvalidParameter, so it is reported like a registry failure on that
  // path.
  if (!parsed) return fail(path, Status::InvalidParameter);
  if (rest.empty()) {
    Status status = reg::delete_key_tree(parsed->first, parsed->second);
    return status == Status::Ok ? 0 : fail(path, status);
  }
  reg::RegKey key;
  if (Status status = reg::open_key(path, reg::Access::All, key); status != Status::Ok) return fail(path, status);
  std::string name = value_name(rest.front());
  if (Status status = key.delete_value(name); status != Status::Ok) return fail(path, status, name);
  return 0;
}

int export_tree(const std::string& path, const std::vector<std::string>& rest) {
  std::string script;
  if (Status status = reg::export_script(path, script); status != Status::Ok) return fail(path, status);
  if (rest.empty()) {
    std::cout << script;
    // The flush result decides the exit code, so a closed or full stdout gives 1 and not a silent
    // partial script.
    return std::cout.flush() ? 0 : fail("cannot write to standard output");
  }
  // Truncated first, and closed before the check, so an error while flushing the buffered script
  // also counts.
  std::ofstream file(rest.front(), std::ios::binary | std::ios::trunc);
  file << script;
  file.close();
  return file ? 0 : fail("cannot write " + shown_input(rest.front()));
}

int import_file(const std::string& file_name) {
  std::string text;
  if (file_name == "-") {
    // With "-" all of standard input is read, up to end of file.
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  } else {
    std::ifstream file(file_name, std::ios::binary);
    // Only a failure to open is caught here; errors in the script itself come from import_script.
    if (!file) return fail("cannot read " + shown_input(file_name));
    std::ostringstream content;
    content << file.rdbuf();
    text = content.str();
  }
  std::vector<std::string> errors;
  // On failure each collected error is printed, prefixed with the bounded file name; on success
  // nothing is printed.
  if (reg::import_script(text, errors) == Status::Ok) return 0;
  for (const std::string& error : errors)
    std::cerr << "pellanor-reg: " << shown_input(file_name) << ": " << error << '\n';
  return 1;
}

int run(const std::string& command, std::vector<std::string> rest) {
  // import takes FILE and no KEY, so it is matched before the key is split off; import with any
  // other argument count ends in usage.
  if (command == "import" && rest.size() == 1) return import_file(rest.front());
  if (rest.empty()) return usage();
  // For every other command the first argument is KEY, and rest keeps the rest: set HKCU\A n
  // REG_DWORD 5 leaves rest = {n, REG_DWORD, 5}.
  const std::string path = rest.front();
  rest.erase(rest.begin());
  if (command == "query" && rest.size() <= 1) return query(path, rest);
  if (command == "set" && rest.size() >= 2) return set(path, rest);
  if (command == "delete" && rest.size() <= 1) return remove(path, rest);
  if (command == "export" && rest.size() <= 1) return export_tree(path, rest);
  return usage();
}

// A change of the machine hive that its copy for the other users does not hold yet: they read
// the earlier values until the copy is written.
int warn_of_stale_copy(const std::string& command, int code) {
  // Asked after every command, failed or unknown ones included, so the warning appears whenever
  // the copy is stale, even when this run changed nothing.
  const std::optional<std::string> copy = reg::stale_readers_copy();
  if (!copy) return code;
  std::cerr << "pellanor-reg: warning: the copy of the machine hive that other users read, " << *copy
            << ", could not be written: they still read the values of before. Free space on its disk, then "
               "run \"pellanor-reg query HKLM\" as root to write it.\n";
  // Only commands that can change the hive turn success into 2; a successful query still exits 0
  // after the warning, and a failure keeps its 1.
  const bool changed = command == "set" || command == "delete" || command == "import";
  return code == 0 && changed ? kChangedWithStaleCopy : code;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return usage();
  const std::string command = args.front();
  // Whatever run returns goes through warn_of_stale_copy, which can raise 0 to 2 but returns any
  // nonzero code unchanged.
  return warn_of_stale_copy(command, run(command, {args.begin() + 1, args.end()}));
}
