#include "lsp/color_codes_handler.h"

#include <map>
#include <string>

#include "features/navigation/color_codes.h"
#include "lsp/backend.h"

namespace qmk {

Json color_codes_json(const Backend& backend) {
  ColorCodeTable table;
  collect_color_codes(backend.symbol_index->text_colours, table);
  // Sorted here so the text never depends on how the JSON type orders members.
  const std::map<std::string, std::string> sorted(table.begin(), table.end());
  Json out = Json::object();
  for (const auto& [code, colour] : sorted) out[code] = colour;
  return out;
}

}  // namespace qmk
