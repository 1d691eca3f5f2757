/*
 * Chooses the hover for a document in two steps: the URI and map configuration give a file kind,
 * and the kind maps to a hover case.
 */
#include "features/hover/hover_request.h"

namespace qmk {

HoverCase hover_case_for_kind(FileKind kind) {
  // There is no default label, so compilers that check enum switches can warn when a new kind is
  // left out.
  switch (kind) {
    case FileKind::Localisation: return HoverCase::Localisation;
    case FileKind::MapBuildings: return HoverCase::MapBuildings;
    case FileKind::UnitStacks: return HoverCase::UnitStacks;
    case FileKind::WeatherPositions: return HoverCase::WeatherPositions;
    case FileKind::SupplyNodes: return HoverCase::SupplyNodes;
    case FileKind::Railways: return HoverCase::Railways;
    case FileKind::Adjacencies: return HoverCase::Adjacencies;
    case FileKind::ProvinceDefinitions: return HoverCase::ProvinceDefinitions;
    case FileKind::OtherTable: return HoverCase::OtherTable;
    // Adjacency rules are written in script.
    case FileKind::AdjacencyRules:
    case FileKind::Script: return HoverCase::Script;
  }
  // Reached only for a value outside the listed kinds; it falls back to the script hover.
  return HoverCase::Script;
}

HoverCase hover_case_for_uri(std::string_view uri, const MapConfig& config) {
  return hover_case_for_kind(file_kind(uri, config));
}

}  // namespace qmk
