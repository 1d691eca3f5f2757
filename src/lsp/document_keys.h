#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "index/document_maps.h"
#include "scanner/incremental_update.h"

namespace qmk {

class Backend;
struct SentState;

// The file key of a document: the one made when it opened, else the key of
// the file its URI names; none when the URI names no local file.
std::optional<std::string> document_file_key(const Backend& backend, std::string_view uri);

// The file key of a document a request may read: an open document's, or a
// file under one of the scan roots. None for anything else, so a request
// never opens a file outside the roots.
std::optional<std::string> readable_file_key(const Backend& backend, std::string_view uri);

// Whether the file key lies under one of the scan roots.
bool is_under_scan_roots(const Backend& backend, std::string_view key);

// The editor's text of the file when a document names it (the one opened
// last, whose text the index holds); null when none is open.
DocumentText open_file_text(const Backend& backend, std::string_view key);

// The text a request's state holds for the file's document opened last;
// null when none is open.
DocumentText sent_file_text(const Backend& backend, const SentState& sent, std::string_view key);

// Whether the index holds an open document's editor text for its file. A
// localisation file's entries follow the disk (and a save) instead, as a
// fresh scan with the document open has them.
bool index_takes_editor_text(std::string_view key);

// The editor text the index takes for the file: that of its document opened
// last, noted as the text the index took. None when no document is open or
// the index does not take its text. The caller holds `index_writes` and
// indexes the text it gets.
DocumentText take_open_text(Backend& backend, const std::string& key);

// take_open_text of the backend, for the index updates.
OpenTextOf open_texts(Backend& backend);

// The URI an answer gives a file: the URI of its open document as the editor
// sent it (the one opened last), else the file URI of the key.
std::optional<std::string> answer_uri(const Backend& backend, std::string_view key);

}  // namespace qmk
