#pragma once

#include <memory>
#include <optional>
#include <string_view>

#include "index/document_maps.h"
#include "parser/loc_parser.h"

namespace qmk {

class Backend;

// The cached parse of a document, else a parse of its stored text made on
// this thread and cached; none when the document is neither cached nor open.
// The cached parse may be of an older text.
std::optional<ScriptParse> get_or_parse_document(Backend& backend, std::string_view uri);

// The cached parse when it was made from `text`, else a parse of `text` made
// on this thread, cached while the store still holds that very text. Never
// null: no text parses as the empty text.
std::shared_ptr<const ParsedFile> current_script_parse(Backend& backend, std::string_view uri,
                                                       const DocumentText& text);

// The parse of `text`, a text of the document (as a request's state holds
// it): the cached parse when it was made from that very text, else a parse
// made on this thread, cached while the store still holds that text. None
// without a text.
std::optional<ScriptParse> parse_of_text(Backend& backend, std::string_view uri, const DocumentText& text);

// Like get_or_parse_document, but the cached parse counts only when it was
// made from the stored text; otherwise the text is parsed on the blocking
// pool (waiting for it) and cached. None when the document is not open or
// the parse task failed.
std::optional<ScriptParse> parse_document_cached(Backend& backend, std::string_view uri);

// The cached localisation parse when it was made from `text`, else a parse
// of `text` naming `source` as its file, cached while the store holds that
// very text.
std::shared_ptr<const LocFile> get_or_parse_loc_document(Backend& backend, std::string_view uri,
                                                         const DocumentText& text, std::string_view source);

// Stores the localisation parse of `text`, replacing any earlier one.
void store_loc_document(Backend& backend, std::string_view uri, DocumentText text, LocFile file);

}  // namespace qmk
