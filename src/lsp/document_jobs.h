#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "index/document_maps.h"
#include "parser/loc_parser.h"

namespace qmk {

// The parse of one document: a script parse or a localisation parse.
using DocumentParse = std::variant<ScriptParse, LocFile>;

// One file read for the workspace diagnostic scan.
struct WorkspaceFileText {
  std::string text;
  std::string uri;
};

// Stand-ins for a parse whose task failed.
ScriptParse empty_script_parse();
LocFile empty_loc_parse();

// Bodies of the blocking jobs of the document store; callers run them on the
// run time's blocking pool.
// A script parse keeps the shared text as its own when it can.
ScriptParse parse_script_job(const DocumentText& text);
DocumentParse parse_document_job(const DocumentText& text, const std::optional<std::string>& path, bool localisation);
// The same over a text of the caller's (copied for a script parse).
ScriptParse parse_script_job(std::string_view text);
DocumentParse parse_document_job(std::string_view text, const std::optional<std::string>& path, bool localisation);

// True unless the file starts with exactly one UTF-8 byte-order mark; false
// when it cannot be read or is no regular file. Reads the first bytes only.
bool has_bad_bom(const std::string& path);

// The file's text as read_disk_text gives it and the file URI of its
// canonical path; none on any failure.
std::optional<WorkspaceFileText> read_file_job(const std::string& path);

}  // namespace qmk
