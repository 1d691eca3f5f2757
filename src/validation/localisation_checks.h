#pragma once

#include <string_view>
#include <vector>

#include "protocol/protocol_types.h"
#include "parser/loc_checks.h"

namespace qmk {

class LineIndex;
struct ValidationContext;

// The localisation branch of validate_content for a .yml document: byte-order
// mark on disk, parser findings, per-entry version hint and text checks, and
// keys defined more than once across the loaded localisation.
void run_localisation_checks(const ValidationContext& context, std::string_view uri, std::string_view text,
                             std::vector<Diagnostic>& diagnostics);
// The same with the caller's LineIndex of `text`.
void run_localisation_checks(const ValidationContext& context, std::string_view uri, std::string_view text,
                             const LineIndex& line_index, std::vector<Diagnostic>& diagnostics);

// The text of every key of a map, as a set.
template <class Map>
LocNameSet collect_key_set(const Map& map) {
  LocNameSet out;
  for (const auto& key : map.keys()) out.emplace(std::string_view(key));
  return out;
}

}  // namespace qmk
