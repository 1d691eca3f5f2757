#pragma once

#include <string_view>
#include <vector>

#include "utils/word_hashes.h"

namespace qmk {

// The words (word_hashes) of every run of key bytes (is_loc_key_char) that a
// colon follows in a localisation text: the key of each of its entries is
// one, so a text without a word of a key defines no entry of it.
std::vector<WordHash> loc_key_words(std::string_view text);

}  // namespace qmk
