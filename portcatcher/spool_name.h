#pragma once
// The name of a document's spool file, taken from the document's name so that the job shows
// where it came from: the part before the first blank, colon, slash or backslash (the first
// six characters when there is none; nothing when the name holds a backslash anywhere), with
// its extension replaced by ".tmp". So "Quarterly Report.doc" gives "Quarterly.tmp" and no
// document name gives "UnknownPLDoc.tmp". Never a path: the name has no separator.

#include <optional>
#include <string>
#include <string_view>

namespace portcatcher {

// `document_name` is nothing when the document has no name; `has_document_info` is false for
// a document information level that the monitor does not know (then only ".tmp" remains).
std::string spool_file_name(std::optional<std::string_view> document_name, bool has_document_info);

}  // namespace portcatcher
