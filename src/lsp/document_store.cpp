/*
 * Serves script and localisation parses from two caches on the backend, keyed by URI, and parses
 * when the cache has no match. The functions differ in what they accept as a match:
 * get_or_parse_document takes whatever is cached, the others compare it with a text first. A text
 * that comes from a request may be older than the stored one, so its parse is cached only while
 * the store still holds that text.
 */
#include "lsp/document_store.h"

#include <string>
#include <utility>

#include "lsp/backend.h"
#include "lsp/document_jobs.h"
#include "parser/parser.h"

namespace qmk {

std::optional<ScriptParse> get_or_parse_document(Backend& backend, std::string_view uri) {
  if (auto cached = backend.parsed_scripts->get(uri)) return cached;
  auto text = backend.documents->get(uri);
  if (!text) return std::nullopt;
  ScriptParse parse = parse_script_job(text);
  backend.parsed_scripts->insert(std::string(uri), parse);
  return parse;
}

std::shared_ptr<const ParsedFile> current_script_parse(Backend& backend, std::string_view uri,
                                                       const DocumentText& text) {
  // An empty text stands in for a missing one, so parse_of_text returns a value and the
  // dereference below is valid. The new pointer equals no stored text, so a parse made from it is
  // not cached.
  const DocumentText parsed_text = text ? text : std::make_shared<const std::string>();
  return parse_of_text(backend, uri, parsed_text)->first;
}

std::optional<ScriptParse> parse_of_text(Backend& backend, std::string_view uri, const DocumentText& text) {
  if (!text) return std::nullopt;
  if (auto cached = backend.parsed_scripts->get(uri);
      cached && cached->first && parse_is_current(*cached->first, *text))
    return cached;
  ScriptParse parse = backend.parses_in_flight.parse(text, [&] { return parse_script_job(text); });
  // Cached for the text the store holds: a request's state may hold an older one.
  if (backend.documents->get(uri) == text) backend.parsed_scripts->insert(std::string(uri), parse);
  return parse;
}

std::optional<ScriptParse> parse_document_cached(Backend& backend, std::string_view uri) {
  auto text = backend.documents->get(uri);
  if (!text) return std::nullopt;
  if (auto cached = backend.parsed_scripts->get(uri); cached && cached->first &&
                                                      parse_is_current(*cached->first, *text))
    return cached;
  // The job captures its own reference to the text, which stays alive even if an edit replaces the
  // stored one during the wait.
  auto outcome = backend.run_time->blocking.spawn([text] { return parse_script_job(text); }).join();
  if (outcome.status != TaskStatus::Finished || !outcome.value) return std::nullopt;
  // The cache gets a copy first, because the return moves the value out.
  backend.parsed_scripts->insert(std::string(uri), *outcome.value);
  return std::move(outcome.value);
}

std::shared_ptr<const LocFile> get_or_parse_loc_document(Backend& backend, std::string_view uri,
                                                         const DocumentText& text, std::string_view source) {
  const std::string_view wanted = text ? std::string_view(*text) : std::string_view();
  // Compared by content, so an equal text in another buffer matches too. On a match `source` is
  // not used.
  if (auto cached = backend.parsed_loc_files->get(uri); cached && cached->text && *cached->text == wanted)
    return cached->file;
  auto parsed = std::make_shared<const LocFile>(parse_localisation(wanted, source));
  // This check compares the pointers, not the content: a text replaced in the store meanwhile
  // leaves the cache alone, and so does a missing text, which was parsed as empty.
  if (text && backend.documents->get(uri) == text) backend.parsed_loc_files->insert(std::string(uri), {text, parsed});
  return parsed;
}

void store_loc_document(Backend& backend, std::string_view uri, DocumentText text, LocFile file) {
  // The caller must pass the file that was parsed from this very text, since later lookups compare
  // only the text.
  backend.parsed_loc_files->insert(std::string(uri), {std::move(text), std::make_shared<const LocFile>(std::move(file))});
}

}  // namespace qmk
