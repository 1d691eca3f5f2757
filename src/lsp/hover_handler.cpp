#include "lsp/hover_handler.h"

#include "features/hover/hover_context.h"
#include "features/hover/scope_section.h"
#include "features/hover/script_hover.h"
#include "lsp/backend.h"
#include "lsp/document_kind.h"
#include "lsp/document_store.h"

namespace qmk {

std::optional<HoverAnswer> compute_hover(Backend& backend, std::string_view uri, Position position) {
  const std::optional<std::string> path = document_file_path(uri);
  const MapConfig map_config = map_config_for_path(backend, path ? std::string_view(*path) : uri);
  const DocumentText text = backend.documents->get(uri);
  if (!text) return std::nullopt;

  switch (hover_case_for_uri(uri, map_config)) {
    case HoverCase::Script: {
      const auto parse = take_or_parse_script(get_or_parse_document(backend, uri), text);
      // Localisation texts are shown as written.
      const HoverContext ctx{*backend.symbol_index, nullptr};
      auto markdown = script_hover(ctx, *parse, uri, position);
      if (!markdown) return std::nullopt;
      return HoverAnswer{std::move(*markdown), std::nullopt};
    }
    case HoverCase::Localisation:
    case HoverCase::MapBuildings:
    case HoverCase::UnitStacks:
    case HoverCase::WeatherPositions:
    case HoverCase::SupplyNodes:
    case HoverCase::Railways:
    case HoverCase::Adjacencies:
    case HoverCase::ProvinceDefinitions:
    case HoverCase::OtherTable:
      return std::nullopt;
  }
  return std::nullopt;
}

Json hover_json(const std::optional<HoverAnswer>& answer) {
  if (!answer) return Json(nullptr);
  Json out = Json::object();
  out["contents"] = Json{{"kind", "markdown"}, {"value", answer->markdown}};
  if (answer->range) out["range"] = *answer->range;
  return out;
}

Json hover(Backend& backend, std::string_view uri, Position position) {
  PendingTask counted(backend);
  return hover_json(compute_hover(backend, uri, position));
}

}  // namespace qmk
