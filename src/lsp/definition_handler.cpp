/*
 * Answers a position with the places that define what it names. goto_definition reads the text
 * from the request's sent state and splits by file type: a localisation file is tried for a
 * variable, then for a reference; a script for a variable inside quoted text, then through
 * script_definitions, which works on the parse. A variable without locations falls through to the
 * second step. Each route ends in definitions_to_locations, which converts index ranges using each
 * file's own text, and an empty final result becomes null.
 */
#include "lsp/definition_handler.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <unordered_map>

#include "features/hover/loc_reference.h"
#include "features/variables/variable_sites.h"
#include "lsp/backend.h"
#include "lsp/document_keys.h"
#include "lsp/document_revisions.h"
#include "index/scope_resolution.h"
#include "index/script_context.h"
#include "lsp/document_store.h"
#include "lsp/text_range.h"
#include "parser/parser.h"
#include "utils/file_text.h"
#include "utils/line_index.h"
#include "utils/numbers.h"
#include "utils/file_extension.h"
#include "utils/paths.h"
#include "utils/uri.h"

namespace qmk {
namespace {

// The definitions of what the position names; `variable`, when it names a
// variable, is its index name, the word looked up.
std::vector<DefinitionLocation> script_definitions(Backend& backend, std::string_view uri, const DocumentText& text,
                                                   Position position, std::optional<std::string_view> variable) {
  std::optional<ScriptParse> parse = parse_of_text(backend, uri, text);
  if (!parse) return {};
  const SymbolIndex& index = *backend.symbol_index;
  ScopeStack stack{ScopeFrame{false, root_scope_for_path(uri)}};
  const EntryScopeContext ctx{uri, &index.event_targets, &index.characters, &index.achievements, false, false};
  auto hit = script_context_at(*parse->first, position.line, position.character, stack, ctx);
  if (!hit) return {};
  // The caller's index name replaces the word found in the script, while the rest of the context
  // stays as the position gave it.
  if (variable) hit->word = std::string(*variable);

  const std::string file_key = document_file_key(backend, uri).value_or(std::string());
  auto found = find_definitions(index, hit->word, file_key);
  // A number is tried as a map id only after the lookup by name found nothing, so a symbol whose
  // name is a number wins.
  if (found.empty() && hit->node_value && hit->node_value->number()) {
    // Saturating keeps a negative or huge number inside the 32-bit range, where a plain cast would
    // be undefined.
    const std::uint32_t id = saturating_f64_to_u32(hit->node_value->number()->value);
    std::optional<std::string_view> parent;
    if (hit->parameter_owner) parent = *hit->parameter_owner;
    found = find_map_id_definitions(index, id, hit->word, parent);
  }
  return found;
}

}  // namespace

std::vector<Location> definitions_to_locations(const std::vector<DefinitionLocation>& found, const Backend& backend) {
  // The state taken here is a temporary that lives until the call has returned, long enough for
  // the reference passed on.
  return definitions_to_locations(found, backend, *take_sent_state(backend));
}

std::vector<Location> definitions_to_locations(const std::vector<DefinitionLocation>& found, const Backend& backend,
                                               const SentState& sent) {
  // A file's URI, text and line index, found once for all its definitions.
  struct File {
    // Stays empty when the path makes no URI; the entry is kept all the same, so later definitions
    // in that file are skipped without another attempt.
    std::optional<std::string> uri;
    DocumentText text;
    std::optional<LineIndex> lines;
  };
  // Keyed by views of the paths in `found`, which outlives the map. Three definitions in one file
  // cost one read and one line index.
  std::unordered_map<std::string_view, File> files;
  std::vector<Location> out;
  out.reserve(found.size());
  for (const DefinitionLocation& definition : found) {
    const std::string_view path = definition.file.view();
    if (path.empty()) continue;  // built in: no file to show
    auto [it, added] = files.try_emplace(path);
    File& file = it->second;
    if (added) {
      file.uri = answer_uri(backend, link_keeping_file_key(path));
      if (!file.uri) continue;
      // The text sent by the editor comes first, as its lines are the ones the user sees; the disk
      // is read only when the state has none.
      file.text = sent.text(*file.uri);
      if (!file.text)
        if (auto read = read_disk_text(std::filesystem::path(path)))
          file.text = std::make_shared<const std::string>(std::move(*read));
      // Built once the text has its final owner, the shared pointer in the same entry.
      if (file.text) file.lines.emplace(*file.text);
    }
    if (!file.uri) continue;
    Location location;
    location.uri = *file.uri;
    if (file.text) {
      // The text may differ from what was indexed, since a localisation file's entries follow the
      // disk while an open document has editor text. Clamping keeps the range inside the text.
      location.range = clamped_lsp_range(*file.text, *file.lines, definition.range);
    } else {
      const LineColRange& r = definition.range;
      location.range = Range{Position{r.start_line, r.start_col}, Position{r.end_line, r.end_col}};
    }
    out.push_back(std::move(location));
  }
  return out;
}

Json goto_definition(Backend& backend, std::string_view uri, Position position) {
  return goto_definition(backend, *take_sent_state(backend), uri, position);
}

Json goto_definition(Backend& backend, const SentState& sent, std::string_view uri, Position position) {
  PendingTask counted(backend);
  const auto text = sent.text(uri);
  // A document without text in the sent state is answered with null; the disk is not tried for it.
  if (!text) return Json(nullptr);

  std::vector<DefinitionLocation> found;
  if (is_localisation_path(uri)) {
    // A variable's "[?...]" site answers the variable's sites.
    if (const auto variable = variable_named_at(uri, *text, nullptr, position, known_variable(*backend.symbol_index))) {
      const auto locations = definitions_to_locations(find_definitions(*backend.symbol_index, variable->name), backend, sent);
      if (!locations.empty()) return Json(locations);
    }
    const auto name = loc_reference_at(*text, position);
    if (!name) return Json(nullptr);
    found = find_definitions(*backend.symbol_index, *name);
  } else {
    // A variable's "[?...]" site in a quoted text answers the variable's sites.
    const std::string named = document_file_key(backend, uri).value_or(std::string(uri));
    // This parse serves to find the variable; script_definitions gets its own for the context
    // lookup.
    const auto parse = current_script_parse(backend, uri, text);
    const auto variable = variable_named_at(named, *text, parse.get(), position, known_variable(*backend.symbol_index));
    // Only a site inside quoted text is answered here. Other forms go on to script_definitions,
    // which looks them up with the file key and can fall back to map ids.
    if (variable && variable->site.form == VariableSiteForm::InText) {
      const auto locations = definitions_to_locations(find_definitions(*backend.symbol_index, variable->name), backend, sent);
      if (!locations.empty()) return Json(locations);
    }
    std::optional<std::string_view> word;
    // Left unset for an in-text site that gave no location, so script_definitions then uses the
    // word its own context finds.
    if (variable && variable->site.form != VariableSiteForm::InText) word = variable->name;
    found = script_definitions(backend, uri, text, position, word);
  }
  const auto locations = definitions_to_locations(found, backend, sent);
  if (locations.empty()) return Json(nullptr);
  return Json(locations);
}

}  // namespace qmk
