/*
 * Builds a spool file name from a document name. It trims blanks, then takes either the part
 * before a separator or the first six characters, then replaces the last extension with ".tmp".
 */
#include "portcatcher/spool_name.h"

#include "platform/text/utf8.h"

namespace portcatcher {
namespace {

constexpr std::size_t kNameCharacters = 6;

std::string_view without_blanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string name_part(std::string_view document_name) {
  const std::string_view copy = without_blanks(document_name);
  if (copy.find('\\') != std::string_view::npos) return "";
  const auto separator = copy.find_first_of(" :/\\");
  if (separator != std::string_view::npos) return std::string(copy.substr(0, separator));
  // For "  Notes.txt": trimming gives "Notes.txt", there is no separator, the first six characters
  // are "Notes.", cutting at the dot leaves "Notes", and the result is "Notes.tmp".
  return platform::text::first_characters(copy, kNameCharacters);
}

std::string with_tmp_extension(std::string name) {
  const auto dot = name.rfind('.');
  // Only the last dot counts: "a.b.c" gives "a.b.tmp".
  if (dot != std::string::npos) name.erase(dot);
  return name + ".tmp";
}

}  // namespace

std::string spool_file_name(std::optional<std::string_view> document_name, bool has_document_info) {
  if (!has_document_info) return with_tmp_extension("");
  if (!document_name) return with_tmp_extension("UnknownPLDoc");
  return with_tmp_extension(name_part(*document_name));
}

}  // namespace portcatcher
