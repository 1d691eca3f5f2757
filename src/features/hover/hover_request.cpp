#include "features/hover/hover_request.h"

#include <algorithm>
#include <array>
#include <utility>

namespace qmk {
namespace {

// True when `uri` ends with `name` as written or with its "/" turned into "\".
bool ends_with_name(std::string_view uri, std::string_view name) {
  if (name.empty()) return false;  // an empty table name would match every document
  if (uri.ends_with(name)) return true;
  std::string back(name);
  std::replace(back.begin(), back.end(), '/', '\\');
  return uri.ends_with(back);
}

}  // namespace

HoverCase hover_case_for_uri(std::string_view uri, const MapConfig& config) {
  if (uri.ends_with(".yml")) return HoverCase::Localisation;
  static constexpr std::array<std::pair<std::string_view, HoverCase>, 5> kDataFiles = {{
      {"/map/buildings.txt", HoverCase::MapBuildings},
      {"/map/unitstacks.txt", HoverCase::UnitStacks},
      {"/map/weatherpositions.txt", HoverCase::WeatherPositions},
      {"/map/supply_nodes.txt", HoverCase::SupplyNodes},
      {"/map/railways.txt", HoverCase::Railways},
  }};
  for (const auto& [name, hover_case] : kDataFiles)
    if (ends_with_name(uri, name)) return hover_case;
  if (ends_with_name(uri, config.adjacencies)) return HoverCase::Adjacencies;
  if (ends_with_name(uri, config.definitions)) return HoverCase::ProvinceDefinitions;
  if (uri.ends_with(".csv")) return HoverCase::OtherTable;
  return HoverCase::Script;
}

}  // namespace qmk
