#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "features/hover/loc_preview_image.h"
#include "features/hover/text_color_hex.h"
#include "index/kind_map.h"
#include "parser/loc_parser.h"

namespace qmk {

using LocalisationMap = KindMap<LocEntry>;

// References nested deeper than this stay as written.
inline constexpr std::uint32_t kMaxExpansionDepth = 10;
// Bounds of one expansion: its output is cut at kMaxExpandedBytes, and after
// kMaxExpansions looked-up references the rest stay as written.
inline constexpr std::size_t kMaxExpandedBytes = 32 * 1024;
inline constexpr std::size_t kMaxExpansions = 1024;

// The text with every "$key$" whose key the map holds replaced by that key's
// text, itself expanded one level deeper. A key already being expanded on the
// way to the reference stays as written, so cycles end at once.
std::string expand_loc_variables(std::string_view text, const LocalisationMap& map, std::uint32_t depth);

// The built-in colour of a text colour code; "#FFFFFF" for any other code.
std::string_view loc_color_hex(std::string_view code);

// The coloured runs of a raw localisation value after expansion, escapes and
// the labels of bracket commands, flags and icons. Either map may be null.
std::vector<PreviewSpan> loc_preview_spans(std::string_view raw, const LocalisationMap* map,
                                           const TextColorHexMap* colours);

// The Markdown preview image of a raw value; empty when nothing is left to draw.
std::string render_loc_preview(std::string_view raw, const LocalisationMap* map, const TextColorHexMap* colours);

}  // namespace qmk
