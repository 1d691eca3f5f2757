// Feeds arbitrary bytes to the localisation preview, the reference finder
// under a cursor and the hovers of localisation and map data documents.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "features/hover/loc_hover.h"
#include "features/hover/loc_preview_text.h"
#include "features/hover/loc_reference.h"
#include "features/hover/map_data_hover.h"
#include "index/symbol_index.h"
#include "utils/line_index.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  static qmk::SymbolIndex index;
  const qmk::TextColorHexMap colours = {{"Y", "#FF0000"}};

  // Every run is drawn; the picture is empty exactly when there is no run.
  const auto runs = qmk::loc_preview_spans(text, &index.localisation_keys, &colours);
  const std::string image = qmk::render_loc_preview(text, &index.localisation_keys, &colours);
  if (image.empty() != runs.empty()) std::abort();

  const qmk::LineIndex lines(text);
  const qmk::LocFile file = qmk::parse_localisation(text, "fuzz.yml");
  const qmk::Position positions[] = {{0, 0}, {0, 5}, {1, 3}, {2, 40}, {static_cast<std::uint32_t>(size % 7), static_cast<std::uint32_t>(size % 61)}};
  for (const qmk::Position at : positions) {
    if (const auto name = qmk::loc_reference_at(text, at); name && name->empty()) std::abort();
    (void)qmk::localisation_hover(qmk::LocHoverInputs{file, text, lines, at, index, colours});
    for (const auto which : {qmk::MapDataCase::Buildings, qmk::MapDataCase::UnitStacks,
                             qmk::MapDataCase::WeatherPositions, qmk::MapDataCase::Adjacencies,
                             qmk::MapDataCase::ProvinceDefinitions})
      (void)qmk::map_data_hover(which, text, lines, at, index);
  }
  return 0;
}
