/*
 * Wraps each of two embedded texts, bounded by a begin and an end symbol, in a view with no copy
 * made.
 */
#include "data/modifier_tables.h"

#include <cstddef>

extern "C" const char qmk_embed_modifier_mappings_begin[];
extern "C" const char qmk_embed_modifier_mappings_end[];
extern "C" const char qmk_embed_modifier_formats_begin[];
extern "C" const char qmk_embed_modifier_formats_end[];

namespace qmk {

std::string_view embedded_modifier_mappings_text() {
  // The length comes from the pointer difference, so no terminating null is needed.
  return {qmk_embed_modifier_mappings_begin,
          static_cast<std::size_t>(qmk_embed_modifier_mappings_end - qmk_embed_modifier_mappings_begin)};
}

std::string_view embedded_modifier_formats_text() {
  return {qmk_embed_modifier_formats_begin,
          static_cast<std::size_t>(qmk_embed_modifier_formats_end - qmk_embed_modifier_formats_begin)};
}

}  // namespace qmk
