/*
 * Walks the text colour index shard by shard and builds a plain map from code to hexadecimal
 * colour.
 */
#include "features/hover/text_color_hex.h"

#include <cstddef>

#include <fmt/format.h>

namespace qmk {

// Zero-padded to two digits, so 255, 0, 10 gives "#FF000A".
std::string colour_hex(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return fmt::format("#{:02X}{:02X}{:02X}", r, g, b); }

TextColorHexMap collect_text_color_hex(const KindMap<TextColorRecord>& colours) {
  TextColorHexMap out;
  for (std::size_t shard = 0; shard < colours.shard_count(); ++shard)
    colours.for_each_in_shard(shard, [&](const SharedStr& code, const LayeredValue<TextColorRecord>& value) {
      const TextColorRecord& c = value.current();
      // The key is copied into a string of its own, and `emplace` leaves an entry that is already
      // there unchanged.
      out.emplace(std::string(code.view()), colour_hex(c.r, c.g, c.b));
    });
  return out;
}

}  // namespace qmk
