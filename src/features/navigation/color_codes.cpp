/*
 * Merges the indexed text colours into a table the caller owns; entries already there stay unless
 * the same code is found again.
 */
#include "features/navigation/color_codes.h"

#include <cstddef>

#include "features/hover/text_color_hex.h"

namespace qmk {

void collect_color_codes(const KindMap<TextColorRecord>& colours, ColorCodeTable& table) {
  for (std::size_t shard = 0; shard < colours.shard_count(); ++shard)
    colours.for_each_in_shard(shard, [&](const SharedStr&, const LayeredValue<TextColorRecord>& value) {
      // Without a layer there is no colour in force to read.
      if (value.len() == 0) return;
      const TextColorRecord& c = value.current();
      table.insert_or_assign(c.name, colour_hex(c.r, c.g, c.b));
    });
}

}  // namespace qmk
