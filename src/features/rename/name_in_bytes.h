#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "features/rename/rename_category.h"

namespace qmk {

// The spelling under which the bytes of a file that is not UTF-8 hold
// `name` where the family's walk could find a site of it; none when they
// hold it nowhere so. A name stands whole: a word byte (`is_word_byte`)
// right before or after it makes it part of another word; any other byte,
// one above ASCII too, ends a word. Of a variable, its own part
// ("x" of "global.x") is searched. An event id is held in any spelling of
// its id (`event_id_key`: the namespace in any letter case, a numbered
// suffix by its number, "MINE.02" for "mine.2"). A colour code stands behind
// a section sign (the byte 0xA7 that ends it as UTF-8 and is it in the
// one-byte code pages) in a localisation file; elsewhere as a key directly
// inside a "textcolors" block.
std::optional<std::string> name_in_bytes(std::string_view bytes, std::string_view name, RenameCategory category,
                                         bool localisation);

}  // namespace qmk
