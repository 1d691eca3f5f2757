#include "utils/word_hashes.h"

#include <algorithm>
#include <array>
#include <cstring>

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

// The hashes met so far in one text, each once: an open-addressing table
// (0 marks a free slot, so no hash is 0) that grows at half load, and the
// hashes in the order they came. One per thread, emptied for each text.
class HashSet {
 public:
  void clear() {
    // A large text's table is not kept for the next.
    if (slots_.capacity() > kKeptSlots) {
      slots_ = std::vector<WordHash>();
      items_ = std::vector<WordHash>();
    }
    slots_.assign(kFirstSlots, 0);
    items_.clear();
  }

  void add(WordHash h) {
    std::size_t mask = slots_.size() - 1;
    std::size_t at = slot_of(h, mask);
    while (slots_[at] != 0) {
      if (slots_[at] == h) return;
      at = (at + 1) & mask;
    }
    slots_[at] = h;
    items_.push_back(h);
    if (items_.size() * 2 > slots_.size()) grow();
  }

  // The hashes, sorted, in a list of their own size.
  std::vector<WordHash> sorted() {
    std::sort(items_.begin(), items_.end());
    return std::vector<WordHash>(items_.begin(), items_.end());
  }

 private:
  static constexpr std::size_t kFirstSlots = 1024;
  static constexpr std::size_t kKeptSlots = 16384;

  static std::size_t slot_of(WordHash h, std::size_t mask) { return (h * 0x9E3779B1u >> 7) & mask; }

  void grow() {
    slots_.assign(slots_.size() * 4, 0);
    const std::size_t mask = slots_.size() - 1;
    for (const WordHash h : items_) {
      std::size_t at = slot_of(h, mask);
      while (slots_[at] != 0) at = (at + 1) & mask;
      slots_[at] = h;
    }
  }

  std::vector<WordHash> slots_;
  std::vector<WordHash> items_;
};

// A hash of the word's bytes taken 8 at a time, folded to 32 bits; never 0.
WordHash hash_word(const unsigned char* p, std::size_t n) {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ULL;
  std::uint64_t h = 0x243F6A8885A308D3ULL ^ n;
  for (; n >= 8; p += 8, n -= 8) {
    std::uint64_t chunk;
    std::memcpy(&chunk, p, 8);
    h = (h ^ chunk) * kMul;
    h ^= h >> 29;
  }
  if (n > 0) {
    std::uint64_t chunk = 0;
    std::memcpy(&chunk, p, n);
    h = (h ^ chunk) * kMul;
  }
  h ^= h >> 32;
  h *= 0xD6E8FEB86659FD93ULL;
  const auto folded = static_cast<WordHash>(h >> 32);
  return folded == 0 ? 1 : folded;
}

}  // namespace

bool is_word_byte(char c) { return kWordChars[static_cast<unsigned char>(c)]; }

std::vector<WordHash> word_hashes(std::string_view text) {
  thread_local HashSet seen;
  seen.clear();
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const auto* const end = p + text.size();
  while (p < end) {
    if (!kWordChars[*p]) {
      ++p;
      continue;
    }
    const auto* const start = p;
    do ++p;
    while (p < end && kWordChars[*p]);
    seen.add(hash_word(start, static_cast<std::size_t>(p - start)));
  }
  return seen.sorted();
}

bool holds_words(std::span<const WordHash> words, std::span<const WordHash> wanted) {
  return std::all_of(wanted.begin(), wanted.end(),
                     [&](WordHash h) { return std::binary_search(words.begin(), words.end(), h); });
}

}  // namespace qmk
