#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace qmk {

// Whether `c` is a byte of a word: an ASCII letter, digit or "_".
bool is_word_byte(char c);

// A 32-bit hash of one word: a maximal run of word bytes.
using WordHash = std::uint32_t;

// The hashes of the words of `text`, sorted, each once.
std::vector<WordHash> word_hashes(std::string_view text);

// Whether every hash of `wanted` is in `words` (sorted, as word_hashes
// gives them). A text that holds a name standing as a whole token holds each
// word of the name, so a text without one of them cannot hold the name;
// with no word in `wanted`, every text may.
bool holds_words(std::span<const WordHash> words, std::span<const WordHash> wanted);

}  // namespace qmk
