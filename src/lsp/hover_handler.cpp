/*
 * Answers a hover by turning the document's address into a file key, choosing a case from the file
 * kind, and handing the text to the script, localisation or map data renderer. The overloads
 * without a SentState take one and forward it, so a request reads one set of texts throughout.
 * Script and localisation answers may gain a section on the variable under the cursor. An empty
 * optional means there is nothing to show, and hover_json turns it into null.
 */
#include "lsp/hover_handler.h"

#include "features/hover/definition_chain.h"
#include "features/hover/hover_context.h"
#include "features/hover/hover_sections.h"
#include "features/hover/loc_hover.h"
#include "features/hover/loc_preview_text.h"
#include "features/hover/map_data_hover.h"
#include "features/hover/text_color_hex.h"
#include "features/hover/scope_section.h"
#include "features/hover/script_hover.h"
#include "features/variables/variable_sites.h"
#include "lsp/backend.h"
#include "lsp/document_keys.h"
#include "lsp/document_kind.h"
#include "lsp/document_revisions.h"
#include "lsp/document_store.h"
#include "utils/text_lines.h"

namespace qmk {

std::optional<HoverAnswer> compute_hover(Backend& backend, std::string_view uri, Position position) {
  return compute_hover(backend, *take_sent_state(backend), uri, position);
}

std::optional<HoverAnswer> compute_hover(Backend& backend, const SentState& sent, std::string_view uri,
                                         Position position) {
  const std::optional<std::string> path = document_file_key(backend, uri);
  // Without a file key the address itself serves as the name, and the file kind is judged from
  // that. The view points into `path` or the caller's `uri`, so it must not outlive either.
  const std::string_view named = path ? std::string_view(*path) : uri;
  const MapConfig map_config = map_config_for_path(backend, named);
  const DocumentText text = sent.text(uri);
  if (!text) return std::nullopt;

  const SymbolIndex& index = *backend.symbol_index;
  const TextColorHexMap colours = collect_text_color_hex(index.text_colours);
  // The same file kinds as the document handlers use.
  const HoverCase which = hover_case_for_kind(file_kind(named, map_config));
  if (which == HoverCase::Script) {
    const auto parse = current_script_parse(backend, uri, text);
    // The callback holds references to the local colour map, so `ctx` must not outlive this call.
    const HoverContext ctx{index, [&](std::string_view raw) {
                             return render_loc_preview(raw, &index.localisation_keys, &colours);
                           }};
    // The parse does not hold a leading byte-order mark; the client's line 0
    // counts it as one unit.
    Position at = position;
    if (at.line == 0 && has_bom(*text) && !has_bom(parse->text_view()) && at.character > 0) --at.character;
    // A variable's site shows the variable; one in a quoted text ("[?x]")
    // shows it beside the string's own hover.
    const auto named_variable = variable_named_at(named, *text, parse.get(), position, known_variable(index));
    const bool in_text = named_variable && named_variable->site.form == VariableSiteForm::InText;
    std::optional<std::string_view> word;
    // Only a variable outside quoted text replaces the word that script_hover looks up. One inside
    // a string leaves `word` empty, so the string keeps its own hover and the variable's section
    // is added afterwards.
    if (named_variable && !in_text) word = named_variable->name;
    auto markdown = script_hover(ctx, *parse, uri, at, word);
    std::string variable;
    if (in_text) variable_section(variable, ctx, named_variable->name);
    if (!variable.empty()) {
      // The string itself has nothing to show, so the variable's section becomes the whole answer.
      if (!markdown) return HoverAnswer{std::move(variable), std::nullopt};
      append_hover_section(*markdown, variable);
    }
    if (!markdown) return std::nullopt;
    return HoverAnswer{std::move(*markdown), std::nullopt};
  }
  if (which == HoverCase::OtherTable) return std::nullopt;
  const LineIndex lines(*text);
  if (which == HoverCase::Localisation) {
    const auto file = get_or_parse_loc_document(backend, uri, text, named);
    if (!file) return std::nullopt;
    auto hovered = localisation_hover(LocHoverInputs{*file, *text, lines, position, index, colours});
    // A variable's "[?...]" site shows the variable too.
    std::string variable;
    // A localisation file has no script parse, hence the null; the site is found from the text
    // alone.
    if (const auto at = variable_named_at(named, *text, nullptr, position, known_variable(index))) {
      const HoverContext ctx{index, [&](std::string_view raw) {
                               return render_loc_preview(raw, &index.localisation_keys, &colours);
                             }};
      variable_section(variable, ctx, at->name);
    }
    if (!variable.empty()) {
      // The range belongs to the localisation hover, so an answer made of the variable alone
      // carries none.
      if (!hovered) return HoverAnswer{std::move(variable), std::nullopt};
      append_hover_section(hovered->text, variable);
    }
    if (!hovered) return std::nullopt;
    return HoverAnswer{std::move(hovered->text), hovered->range};
  }
  const auto map_case = [&]() -> std::optional<MapDataCase> {
    switch (which) {
      case HoverCase::MapBuildings: return MapDataCase::Buildings;
      case HoverCase::UnitStacks: return MapDataCase::UnitStacks;
      case HoverCase::WeatherPositions: return MapDataCase::WeatherPositions;
      case HoverCase::SupplyNodes: return MapDataCase::SupplyNodes;
      case HoverCase::Railways: return MapDataCase::Railways;
      case HoverCase::Adjacencies: return MapDataCase::Adjacencies;
      case HoverCase::ProvinceDefinitions: return MapDataCase::ProvinceDefinitions;
      // A case without a map data renderer ends as no hover.
      default: return std::nullopt;
    }
  }();
  if (!map_case) return std::nullopt;
  auto markdown = map_data_hover(*map_case, *text, lines, position, index);
  if (!markdown) return std::nullopt;
  return HoverAnswer{std::move(*markdown), std::nullopt};
}

Json hover_json(const std::optional<HoverAnswer>& answer) {
  if (!answer) return Json(nullptr);
  Json out = Json::object();
  out["contents"] = Json{{"kind", "markdown"}, {"value", answer->markdown}};
  // An absent range is left out of the object, not sent as null.
  if (answer->range) out["range"] = *answer->range;
  return out;
}

Json hover(Backend& backend, std::string_view uri, Position position) {
  return hover(backend, *take_sent_state(backend), uri, position);
}

Json hover(Backend& backend, const SentState& sent, std::string_view uri, Position position) {
  // Being a named local, it lives until the answer is built; an unnamed temporary would be
  // destroyed before the computation began.
  PendingTask counted(backend);
  return hover_json(compute_hover(backend, sent, uri, position));
}

}  // namespace qmk
