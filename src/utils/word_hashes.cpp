#include "utils/word_hashes.h"

#include <algorithm>
#include <array>

namespace qmk {
namespace {

constexpr std::array<bool, 256> kWordChars = [] {
  std::array<bool, 256> table{};
  for (int c = 'a'; c <= 'z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = 'A'; c <= 'Z'; ++c) table[static_cast<std::size_t>(c)] = true;
  for (int c = '0'; c <= '9'; ++c) table[static_cast<std::size_t>(c)] = true;
  table['_'] = true;
  return table;
}();

bool is_word_char(char c) { return kWordChars[static_cast<unsigned char>(c)]; }

// FNV-1a over the bytes, folded to 32 bits.
WordHash hash_word(std::string_view word) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (const char c : word) {
    h ^= static_cast<unsigned char>(c);
    h *= 0x100000001b3ULL;
  }
  return static_cast<WordHash>(h ^ (h >> 32));
}

}  // namespace

std::vector<WordHash> word_hashes(std::string_view text) {
  std::vector<WordHash> out;
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size;) {
    if (!is_word_char(text[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < size && is_word_char(text[i])) ++i;
    out.push_back(hash_word(text.substr(start, i - start)));
  }
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  out.shrink_to_fit();
  return out;
}

bool holds_words(std::span<const WordHash> words, std::span<const WordHash> wanted) {
  return std::all_of(wanted.begin(), wanted.end(),
                     [&](WordHash h) { return std::binary_search(words.begin(), words.end(), h); });
}

}  // namespace qmk
