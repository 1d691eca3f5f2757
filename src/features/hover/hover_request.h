#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "parser/file_kind.h"
#include "parser/map_config.h"
#include "protocol/protocol_types.h"

namespace qmk {

// Which hover a document gets, decided on its URI text.
enum class HoverCase {
  Localisation,
  MapBuildings,
  UnitStacks,
  WeatherPositions,
  SupplyNodes,
  Railways,
  Adjacencies,
  ProvinceDefinitions,
  OtherTable,  // any other ".csv": no hover
  Script,
};

// The hover of a file kind; adjacency rules get the script hover.
HoverCase hover_case_for_kind(FileKind kind);

// hover_case_for_kind of file_kind(uri, config).
HoverCase hover_case_for_uri(std::string_view uri, const MapConfig& config);

// A hover answer: Markdown, with the hovered range only where one is shown.
struct HoverAnswer {
  std::string markdown;
  std::optional<Range> range;
};

}  // namespace qmk
