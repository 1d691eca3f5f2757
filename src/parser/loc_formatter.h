#pragma once

#include <string>
#include <string_view>

namespace qmk {

// Formats a localisation text: one byte-order mark in front, the header line
// trimmed, every entry as indentation, key, ':', version (0 when none), one
// blank and the value from its opening quote on; comments and other lines
// after the header get one tab. Lines are never dropped or reordered, and
// the text of a value (also one spanning lines) is kept byte for byte. With
// `cosmetic_indent`, the _DEF, _ADJ, _desc, _party, _party_long and _ADJ_DEF
// variants of the entry above get two tabs. A text without a header comes
// back unchanged.
std::string format_localisation(std::string_view text, bool cosmetic_indent);

}  // namespace qmk
