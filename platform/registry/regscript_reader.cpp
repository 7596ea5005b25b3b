// Reading registry scripts into a list of changes; nothing is applied here.
#include <charconv>
#include <optional>

#include "platform/files/shown_input.h"
#include "platform/identity/sid.h"
#include "platform/registry/dword_data.h"
#include "platform/registry/key_path.h"
#include "platform/registry/regscript.h"
#include "platform/registry/value_check.h"

namespace platform::registry {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
// Only spaces and tabs are trimmed. A CR at a line's end is removed by split_lines.
constexpr std::string_view kBlanks = " \t";

// "text" in double quotes, for messages.
// A script's text in a message: at most 200 characters of it.
std::string in_quotes(std::string_view text) { return '"' + files::shown_input(text) + '"'; }

// An all-blank text gives an empty view, so callers can test emptiness after trimming.
std::string_view trim(std::string_view text) {
  std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(kBlanks);
  return text.substr(first, last - first + 1);
}

struct Line {
  int number;
  std::string_view text;
};

// Numbers lines from 1 after removing any byte order mark, and accepts LF and CRLF endings. A
// final newline adds no empty line, so "A\r\nB\n" gives {1,"A"} and {2,"B"}.
std::vector<Line> split_lines(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a UTF-8 byte order mark
  std::vector<Line> lines;
  int number = 1;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back({number++, line});
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Collects every error rather than stopping at the first, so one run reports each bad line.
// `current_` is the section that value lines attach to.
class Parser {
 public:
  explicit Parser(ParsedScript& script) : script_(script) {}
  void run(std::string_view text);

 private:
  struct Key {
    RootKey root;
    std::string hive;
    std::string subpath;
  };

  void fail(int line, const std::string& message) {
    script_.errors.push_back("line " + std::to_string(line) + ": " + message);
  }
  void key_line(int line, std::string_view text);
  void value_line(const std::vector<Line>& lines, std::size_t& index);
  std::optional<Key> parse_key(int line, std::string_view path);
  std::optional<std::string> quoted(int line, std::string_view& text);
  bool value_data(const std::vector<Line>& lines, std::size_t& index, std::string_view text, ScriptChange& change);
  bool hex_data(const std::vector<Line>& lines, std::size_t& index, std::string_view text,
                std::vector<std::byte>& data);

  ParsedScript& script_;
  // Empty before the first key line, after a deleting key line, after a line naming HKEY_USERS
  // itself, and after a wrong key line.
  std::optional<Key> current_;
  bool current_is_bad_ = false;  // the last key line was wrong: its values are not reported
};

// Blank lines may precede the header. If no header is found, only that one error is given and
// nothing else is read. value_line can move `index` past continuation lines, so the loop's ++index
// resumes after them.
void Parser::run(std::string_view text) {
  std::vector<Line> lines = split_lines(text);
  std::size_t index = 0;
  while (index < lines.size() && trim(lines[index].text).empty()) ++index;
  if (index == lines.size() || trim(lines[index].text) != kHeader) {
    fail(index < lines.size() ? lines[index].number : 1, "the script does not begin with REGEDIT4");
    return;
  }
  for (++index; index < lines.size(); ++index) {
    std::string_view line = trim(lines[index].text);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[')
      key_line(lines[index].number, line);
    else if (line.front() == '"' || line.front() == '@')
      value_line(lines, index);
    else
      fail(lines[index].number, "expected a [key] or a \"name\"=value line");
  }
}

// Splits a path into its root, hive and subpath. "HKEY_CLASSES_ROOT\.txt" becomes
// HKEY_LOCAL_MACHINE with subpath "Software\Classes\.txt". "HKEY_USERS\S\Software" becomes hive
// "HKEY_USERS\S" with subpath "Software".
std::optional<Parser::Key> Parser::parse_key(int line, std::string_view path) {
  auto parsed = parse_key_path(path);
  if (!parsed) {
    fail(line, "unknown root key in " + in_quotes(path));
    return std::nullopt;
  }
  std::vector<std::string_view> names;
  if (split_key_path(parsed->second, names) != Status::Ok) {
    fail(line, overlong_key_name_text(parsed->second).value_or("the key name " + in_quotes(path) + " is not valid"));
    return std::nullopt;
  }
  Key key{parsed->first, std::string(root_key_name(parsed->first)), parsed->second};
  if (key.root == RootKey::ClassesRoot) {
    key.root = RootKey::LocalMachine;
    key.hive = std::string(root_key_name(RootKey::LocalMachine));
    key.subpath = join_path("Software\\Classes", key.subpath);
  } else if (key.root == RootKey::Users) {
    // `names` comes from the first split, so it is empty only when the path names HKEY_USERS
    // alone.
    if (names.empty()) return key;  // HKEY_USERS itself: a section with nothing to apply
    if (!identity::is_user_sid(names.front())) {
      fail(line, in_quotes(names.front()) + " is not the SID of a user");
      return std::nullopt;
    }
    key.hive = join_path(key.hive, names.front());
    std::size_t cut = key.subpath.find('\\');
    key.subpath = cut == std::string::npos ? std::string() : key.subpath.substr(cut + 1);
  }
  // A trailing backslash is dropped, so "[...\Software\]" is the same key as "[...\Software]".
  // Depth is checked after the rewrites above: "Software\Classes" counts toward kMaxKeyDepth, and
  // a user's SID does not.
  if (key.subpath.ends_with('\\')) key.subpath.pop_back();
  if (split_key_path(key.subpath, names) != Status::Ok || names.size() > kMaxKeyDepth) {
    fail(line, "the key " + in_quotes(path) + " lies deeper than " + std::to_string(kMaxKeyDepth) + " levels");
    return std::nullopt;
  }
  return key;
}

// Marks the section bad first, so every early return leaves the values below a wrong key
// unreported. Only a sound line that does not delete sets `current_`. After a deleting line,
// `current_` stays empty with no bad mark, so its values are reported as lacking a key.
void Parser::key_line(int line, std::string_view text) {
  current_.reset();
  current_is_bad_ = true;
  if (!text.ends_with(']')) {
    fail(line, "a key line must end with ]");
    return;
  }
  text = text.substr(1, text.size() - 2);
  const bool remove = text.starts_with('-');
  if (remove) text.remove_prefix(1);
  std::optional<Key> key = parse_key(line, text);
  if (!key) return;
  const bool hive_root = key->subpath.empty();
  if (key->root == RootKey::Users && key->hive == root_key_name(RootKey::Users)) {
    if (remove) fail(line, "HKEY_USERS cannot be deleted");
    current_is_bad_ = remove;
    return;  // values under HKEY_USERS itself are refused by value_line
  }
  // For example "[-HKEY_LOCAL_MACHINE]" or "[-HKEY_USERS\<SID>]", whose subpath is empty after
  // parse_key.
  if (remove && hive_root) {
    fail(line, "a root key or a user's hive cannot be deleted");
    return;
  }
  ScriptChange change;
  change.kind = remove ? ScriptChange::Kind::DeleteTree : ScriptChange::Kind::CreateKey;
  change.line = line;
  change.root = key->root;
  change.hive = key->hive;
  change.subpath = key->subpath;
  script_.changes.push_back(std::move(change));
  current_is_bad_ = false;
  if (!remove) current_ = std::move(key);
}

// A quoted text at the start of `text`; `text` then holds what follows the closing quote.
std::optional<std::string> Parser::quoted(int line, std::string_view& text) {
  std::string out;
  for (std::size_t i = 1; i < text.size(); ++i) {
    char c = text[i];
    if (c == '"') {
      text.remove_prefix(i + 1);
      return out;
    }
    if (c == '\\') {
      if (i + 1 == text.size() || (text[i + 1] != '\\' && text[i + 1] != '"')) {
        fail(line, "a backslash in a quoted text must be written \\\\ (or \\\" for a quote)");
        return std::nullopt;
      }
      c = text[++i];
    }
    out += c;
  }
  fail(line, "a quoted text has no closing quote");
  return std::nullopt;
}

// The data is parsed even when no key is current, so errors in it are still reported. The change
// is dropped only afterwards. "@" names the default value, whose name stays empty.
void Parser::value_line(const std::vector<Line>& lines, std::size_t& index) {
  const int line = lines[index].number;
  std::string_view text = trim(lines[index].text);
  ScriptChange change;
  change.line = line;
  if (text.front() == '@') {
    text.remove_prefix(1);
  } else {
    auto name = quoted(line, text);
    if (!name) return;
    if (!valid_value_name(*name))
      return fail(line,
                  overlong_value_name_text(*name).value_or("the value name " + in_quotes(*name) + " is not valid"));
    change.name = std::move(*name);
  }
  text = trim(text);
  if (!text.starts_with('=')) return fail(line, "expected = after the value name");
  text = trim(text.substr(1));
  if (!value_data(lines, index, text, change)) return;
  if (!current_) {
    if (!current_is_bad_) fail(line, "a value must follow a [key] line");
    return;
  }
  change.root = current_->root;
  change.hive = current_->hive;
  change.subpath = current_->subpath;
  script_.changes.push_back(std::move(change));
}

// "-" deletes the value. A quoted text is stored as its bytes plus a final NUL: "ab" becomes 61 62
// 00 of type Sz.
bool Parser::value_data(const std::vector<Line>& lines, std::size_t& index, std::string_view text,
                        ScriptChange& change) {
  const int line = lines[index].number;
  if (text == "-") {
    change.kind = ScriptChange::Kind::DeleteValue;
    return true;
  }
  change.kind = ScriptChange::Kind::SetValue;
  if (text.starts_with('"')) {
    auto value = quoted(line, text);
    if (!value) return false;
    if (!trim(text).empty()) {
      fail(line, "unexpected text after the closing quote");
      return false;
    }
    change.type = ValueType::Sz;
    for (char c : *value) change.data.push_back(static_cast<std::byte>(c));
    change.data.push_back(std::byte{0});
    return true;
  }
  if (text.starts_with("dword:")) {
    std::string_view digits = text.substr(6);
    std::uint32_t number = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number, 16);
    // More than eight characters is refused even when the value fits, so "dword:00000000a" fails.
    // An empty "dword:" fails too, and a value that overflows 32 bits fails through `ec`.
    if (digits.empty() || digits.size() > 8 || ec != std::errc{} || end != digits.data() + digits.size()) {
      fail(line, "dword: needs one to eight hexadecimal digits");
      return false;
    }
    change.type = ValueType::Dword;
    const auto bytes = dword_bytes(number);
    change.data.assign(bytes.begin(), bytes.end());
    return true;
  }
  // "hex:" keeps Binary. "hex(N):" reads N in hexadecimal, so "hex(7):" gives type 7. When ")::"
  // is missing, `digits` is empty and parsing fails before `close` is used.
  std::uint32_t type = static_cast<std::uint32_t>(ValueType::Binary);
  if (text.starts_with("hex(")) {
    std::size_t close = text.find("):");
    std::string_view digits = close == std::string_view::npos ? "" : text.substr(4, close - 4);
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), type, 16);
    if (digits.empty() || ec != std::errc{} || end != digits.data() + digits.size()) {
      fail(line, "hex(type): needs a hexadecimal type number");
      return false;
    }
    text.remove_prefix(close + 2);
  } else if (text.starts_with("hex:")) {
    text.remove_prefix(4);
  } else {
    fail(line, "unknown value data " + in_quotes(text.substr(0, 20)));
    return false;
  }
  change.type = static_cast<ValueType>(type);
  if (!hex_data(lines, index, text, change.data)) return false;
  // check_value decides whether the type is known and the data size fits it.
  switch (check_value(change.type, change.data)) {
    case ValueCheck::Ok: return true;
    case ValueCheck::WrongSize: fail(line, "hex(4): needs exactly four bytes"); return false;
    case ValueCheck::UnknownType: break;
  }
  fail(line, "value type " + std::to_string(type) + " is not supported");
  return false;
}

// Comma-separated bytes; a line ending in "\" continues on the next line.
bool Parser::hex_data(const std::vector<Line>& lines, std::size_t& index, std::string_view text,
                      std::vector<std::byte>& data) {
  // Items are one or two hex digits with blanks allowed around them. "hex:" followed by nothing
  // gives empty data. Errors name the current line, which moves forward with each continuation.
  while (true) {
    text = trim(text);
    const bool continues = text.ends_with('\\');
    if (continues) text = trim(text.substr(0, text.size() - 1));
    while (!text.empty()) {
      std::size_t comma = text.find(',');
      std::string_view item = trim(text.substr(0, comma));
      unsigned byte = 0;
      auto [end, ec] = std::from_chars(item.data(), item.data() + item.size(), byte, 16);
      if (item.empty() || item.size() > 2 || ec != std::errc{} || end != item.data() + item.size()) {
        if (!(item.empty() && comma == std::string_view::npos)) {
          fail(lines[index].number, in_quotes(item) + " is not a hexadecimal byte");
          return false;
        }
      } else {
        data.push_back(static_cast<std::byte>(byte));
      }
      if (comma == std::string_view::npos) break;
      text.remove_prefix(comma + 1);
      // "01,\" continues on the next line, while a plain "01," at a line's end is refused.
      if (trim(text).empty() && continues) break;  // "xx,\" before the next line
      if (trim(text).empty()) {
        fail(lines[index].number, "the hex data ends with a comma");
        return false;
      }
    }
    if (!continues) return true;
    // On success `index` is left on the last continuation line, so run() resumes after it.
    if (++index == lines.size()) {
      fail(lines[index - 1].number, "the hex data continues past the end of the script");
      return false;
    }
    text = lines[index].text;
  }
}

}  // namespace

ParsedScript parse_script(std::string_view text) {
  ParsedScript script;
  Parser(script).run(text);
  return script;
}

}  // namespace platform::registry
