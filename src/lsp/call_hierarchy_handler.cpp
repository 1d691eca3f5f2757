/*
 * Answers the call hierarchy requests from two sources: the symbol index tells where a callable is
 * defined, and parses of the open script documents show the calls. Each request works on one
 * SentState, so the texts it takes for parsing and for positions come from the same state. Later
 * requests rely only on the item's name and, for outgoing calls, its URI, and resolve the callable
 * anew. A range is converted with the lines of the file it lies in, for which outgoing calls may
 * have to read closed files from disk. Missing parameters give null when preparing and an empty
 * array otherwise.
 */
#include "lsp/call_hierarchy_handler.h"

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <system_error>
#include <utility>
#include <vector>

#include "features/call_hierarchy/call_hierarchy.h"
#include "features/call_hierarchy/document_lines.h"
#include "lsp/backend.h"
#include "lsp/document_keys.h"
#include "lsp/document_kind.h"
#include "lsp/document_store.h"
#include "index/scan_roots.h"
#include "utils/file_text.h"
#include "utils/paths.h"
#include "utils/text_lines.h"
#include "utils/uri.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

// The text member at `path` of a client value; none when anything is missing.
std::optional<std::string> text_member(const Json& params, std::initializer_list<const char*> path) {
  const Json* at = &params;
  for (const char* name : path) {
    // Checked at every step, so {"item": 5} asked for item.name gives none and is not searched as
    // an object.
    if (!at->is_object()) return std::nullopt;
    const auto it = at->find(name);
    if (it == at->end()) return std::nullopt;
    at = &*it;
  }
  if (!at->is_string()) return std::nullopt;
  return at->get<std::string>();
}

// Gives none unless both numbers are present, whole and not negative, so callers need no range
// checks of their own.
std::optional<Position> position_member(const Json& params) {
  const auto it = params.is_object() ? params.find("position") : params.end();
  if (it == params.end() || !it->is_object()) return std::nullopt;
  const auto line = it->find("line");
  const auto character = it->find("character");
  if (line == it->end() || character == it->end() || !line->is_number_unsigned() || !character->is_number_unsigned())
    return std::nullopt;
  const auto l = line->get<std::uint64_t>();
  const auto c = character->get<std::uint64_t>();
  // Compared at 64 bits before the casts below: 4294967296 would otherwise be cut to 0 and point
  // at the first line.
  if (l > UINT32_MAX || c > UINT32_MAX) return std::nullopt;
  return Position{static_cast<std::uint32_t>(l), static_cast<std::uint32_t>(c)};
}

// An open script document: the URI as the client sent it and its file key.
struct OpenScript {
  std::string uri;
  std::string file_key;
};

// The open script documents of a request's state.
std::vector<OpenScript> open_scripts(Backend& backend, const SentState& sent) {
  std::vector<OpenScript> out;
  for (const auto& [uri, document] : sent.documents)
    if (document.text && document_kind(backend, uri) == DocumentKind::Script)
      if (auto key = document_file_key(backend, uri)) out.push_back(OpenScript{uri, std::move(*key)});
  // Fixes the order of the answers, and also which URI open_script_of_file picks when two of them
  // name the same file.
  std::sort(out.begin(), out.end(), [](const OpenScript& a, const OpenScript& b) { return a.uri < b.uri; });
  return out;
}

// The result points into `open`, so that vector must outlive it and stay unchanged. Null when no
// open script is this file.
const OpenScript* open_script_of_file(const std::vector<OpenScript>& open, std::string_view file_key) {
  for (const OpenScript& script : open)
    if (is_same_file(file_key, script.file_key)) return &script;
  return nullptr;
}

// The current parse of an open document with the positions of its text.
struct ParsedDocument {
  ScriptParse parse;
  DocumentLines lines;
};

std::optional<ParsedDocument> parse_open_document(Backend& backend, const SentState& sent, std::string_view uri) {
  const DocumentText text = sent.text(uri);
  auto parse = parse_of_text(backend, uri, text);
  // Both levels can be empty: no parse result at all, or a result without a parsed file.
  if (!parse || !parse->first) return std::nullopt;
  const std::string_view parsed = parse->first->text_view();
  // The byte order mark takes three bytes in UTF-8. It counts as left out of the parse only when
  // the sizes agree, as with 103 bytes sent and 100 parsed.
  const bool bom = text && has_bom(*text) && text->size() == parsed.size() + 3;
  // Built while `parse` still holds the parsed file that the view `parsed` came from; the next
  // line moves it out.
  DocumentLines lines(parsed, bom);
  return ParsedDocument{std::move(*parse), std::move(lines)};
}

// The lines of every file in `files`: an open document's text, else the
// file read from disk on the blocking pool; an unreadable file is empty.
std::map<std::string, DocumentLines> lines_of_files(Backend& backend, const SentState& sent,
                                                    const std::vector<OpenScript>& open, std::vector<std::string> files) {
  std::map<std::string, DocumentLines> out;
  std::vector<std::string> on_disk;
  for (std::string& file : files) {
    // Several callees may share a file. Names already answered are skipped here, and names already
    // waiting for the disk are caught by the search below.
    if (out.contains(file)) continue;
    const OpenScript* script = open_script_of_file(open, file);
    const DocumentText text = script ? sent.text(script->uri) : nullptr;
    if (text) {
      out.emplace(file, DocumentLines::of_text(*text));
    } else if (std::find(on_disk.begin(), on_disk.end(), file) == on_disk.end()) {
      on_disk.push_back(std::move(file));
    }
  }
  if (on_disk.empty()) return out;
  // The task gets its own copy of the paths, as on_disk is needed again afterwards for the keys of
  // the map.
  auto task = backend.run_time->blocking.spawn([paths = on_disk] {
    std::vector<std::string> texts;
    texts.reserve(paths.size());
    // An unreadable file still adds an empty text, so the text at index i belongs to the path at
    // index i.
    for (const std::string& path : paths) texts.push_back(read_disk_text(fs::path(path)).value_or(std::string()));
    return texts;
  });
  auto outcome = task.join();
  // Every path gets an entry even when the task did not finish. outgoing_calls depends on this, as
  // it looks files up with at().
  for (std::size_t i = 0; i < on_disk.size(); ++i) {
    const bool read = outcome.status == TaskStatus::Finished && outcome.value && i < outcome.value->size();
    out.emplace(on_disk[i], DocumentLines::of_text(read ? std::string_view((*outcome.value)[i]) : std::string_view()));
  }
  return out;
}

// `lines` must come from the file that holds the definition, or the range is converted against the
// wrong text.
Json item_json(const CallableDefinition& definition, const std::string& uri, const DocumentLines& lines) {
  const Range range = lines.to_protocol(definition.range);
  Json item = Json::object();
  item["name"] = definition.name;
  item["kind"] = call_item_symbol_kind(definition.kind);
  item["detail"] = definition.detail;
  item["uri"] = uri;
  item["range"] = range;
  // The protocol wants the selection range to lie inside the full range, which equal ranges
  // satisfy.
  item["selectionRange"] = range;
  return item;
}

Json ranges_json(const std::vector<LineColRange>& sites, const DocumentLines& lines) {
  Json out = Json::array();
  for (const LineColRange& site : sites) out.push_back(lines.to_protocol(site));
  return out;
}

// The URI an item of `file` gets: the open document's own, else one made from the path.
std::optional<std::string> item_uri(const std::vector<OpenScript>& open, const std::string& file) {
  if (const OpenScript* script = open_script_of_file(open, file)) return script->uri;
  return call_hierarchy_uri(file);
}

}  // namespace

std::optional<std::string> call_hierarchy_uri(std::string_view path) {
  std::error_code ec;
  // canonical would replace a path that is itself a link by its target, so such a path takes the
  // other branch.
  fs::path absolute = fs::is_symlink(fs::symlink_status(fs::path(path), ec)) ? fs::path(link_keeping_file_key(path))
                                                                             : fs::canonical(fs::path(path), ec);
  // canonical fails for a path that does not exist, for one. The path is then put below the
  // working directory: "events/a.txt" in "/mod" becomes "/mod/events/a.txt", while an absolute
  // path stays as it is because the / operator lets it replace the left side.
  if (ec) {
    ec.clear();
    const fs::path cwd = fs::current_path(ec);
    absolute = ec ? fs::path(path) : cwd / fs::path(path);
  }
  const std::string text = absolute.generic_string();
  if (auto uri = path_to_uri(text)) return uri;
  std::string fallback = "file://" + to_forward_slashes(text);
  // The hand-made URI is returned only if it parses, so callers get a usable URI or none.
  if (parse_uri(fallback)) return fallback;
  return std::nullopt;
}

Json prepare_call_hierarchy(Backend& backend, const Json& params) {
  // The state is a temporary that lives until this statement ends, and so through the whole call
  // that refers to it.
  return prepare_call_hierarchy(backend, *take_sent_state(backend), params);
}

Json prepare_call_hierarchy(Backend& backend, const SentState& sent, const Json& params) {
  PendingTask counted(backend);
  const auto uri = text_member(params, {"textDocument", "uri"});
  const auto position = position_member(params);
  if (!uri || !position || !parse_uri(*uri)) return Json(nullptr);
  // An unopened file outside the scan roots is never read.
  const auto file_key = readable_file_key(backend, *uri);
  if (!file_key) return Json(nullptr);

  DocumentText text = sent.text(*uri);
  if (!text) {
    auto task = backend.run_time->blocking.spawn([path = *file_key] { return read_disk_text(fs::path(path)); });
    auto outcome = task.join();
    // Two levels again: the outer value says that the task gave a result, the inner one that the
    // file could be read. If either is missing, the text is empty.
    const bool read = outcome.status == TaskStatus::Finished && outcome.value && *outcome.value;
    text = std::make_shared<const std::string>(read ? std::move(**outcome.value) : std::string());
  }
  const auto lines = DocumentLines::of_text(*text);
  // The client's position is converted to the parser's line and column before the index is asked.
  const auto [line, col] = lines.to_parse_position(DocumentLines::parsed_part(*text), *position);
  const auto found = callable_at(*backend.symbol_index, *file_key, line, col);
  if (!found) return Json(nullptr);
  return Json::array({item_json(*found, *uri, lines)});
}

Json incoming_calls(Backend& backend, const Json& params) {
  return incoming_calls(backend, *take_sent_state(backend), params);
}

Json incoming_calls(Backend& backend, const SentState& sent, const Json& params) {
  PendingTask counted(backend);
  Json answer = Json::array();
  const auto name = text_member(params, {"item", "name"});
  if (!name) return answer;
  const SymbolIndex& index = *backend.symbol_index;
  // A name the index cannot resolve still gets a target, with only its name filled in, so calls to
  // it are searched for all the same.
  CallableDefinition target = resolve_callable(index, *name).value_or(CallableDefinition{});
  target.name = *name;

  for (const OpenScript& script : open_scripts(backend, sent)) {
    const auto document = parse_open_document(backend, sent, script.uri);
    if (!document) continue;
    for (const CallerSites& caller : callers_in_document(index, target, script.file_key, *document->parse.first)) {
      Json call = Json::object();
      call["from"] = item_json(caller.from, script.uri, document->lines);
      // The call sites lie in the caller's own document, so the same lines serve both the item and
      // its ranges.
      call["fromRanges"] = ranges_json(caller.sites, document->lines);
      answer.push_back(std::move(call));
    }
  }
  return answer;
}

Json outgoing_calls(Backend& backend, const Json& params) {
  return outgoing_calls(backend, *take_sent_state(backend), params);
}

Json outgoing_calls(Backend& backend, const SentState& sent, const Json& params) {
  PendingTask counted(backend);
  Json answer = Json::array();
  const auto name = text_member(params, {"item", "name"});
  const auto uri = text_member(params, {"item", "uri"});
  if (!name || !uri) return answer;
  const std::vector<OpenScript> open = open_scripts(backend, sent);
  // The document as the parse cache names it; the same file under another
  // spelling of its URI also counts.
  const OpenScript* script = nullptr;
  for (const OpenScript& candidate : open)
    if (candidate.uri == *uri) script = &candidate;
  // The exact URI wins; comparing file keys is the fallback.
  if (!script)
    if (const auto key = document_file_key(backend, *uri)) script = open_script_of_file(open, *key);
  if (!script) return answer;

  const SymbolIndex& index = *backend.symbol_index;
  // The file key goes along with the name, as the calls are then looked for in this document's
  // parse.
  const auto caller = resolve_callable(index, *name, script->file_key);
  if (!caller) return answer;
  const auto document = parse_open_document(backend, sent, script->uri);
  if (!document) return answer;
  const auto callees = callees_of(index, *caller, *document->parse.first);
  // Leaves before any file is read for positions.
  if (callees.empty()) return answer;

  std::vector<std::string> files;
  for (const CalleeCall& callee : callees) files.push_back(callee.to.file);
  const auto lines = lines_of_files(backend, sent, open, std::move(files));
  for (const CalleeCall& callee : callees) {
    const auto target_uri = item_uri(open, callee.to.file);
    // A callee whose path yields no URI is left out, while the others are still answered.
    if (!target_uri) continue;
    Json call = Json::object();
    // Two sets of lines are in play: the item is placed in the callee's file, the ranges below in
    // the calling document.
    call["to"] = item_json(callee.to, *target_uri, lines.at(callee.to.file));
    call["fromRanges"] = ranges_json(callee.sites, document->lines);
    answer.push_back(std::move(call));
  }
  return answer;
}

}  // namespace qmk
