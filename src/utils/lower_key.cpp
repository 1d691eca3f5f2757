#include "utils/lower_key.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace qmk {

namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
char fold(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHigh = kOnes * 0x80;

// High bit of each byte of `word` that is A-Z. With each byte's top bit set no
// subtraction borrows across bytes; a byte is A-Z when its low seven bits are
// in range and its own top bit is clear.
std::uint64_t upper_bits(std::uint64_t word) {
  const std::uint64_t raised = word | kHigh;
  return (raised - kOnes * 'A') & ~(raised - kOnes * ('Z' + 1)) & ~word & kHigh;
}

std::size_t byte_index(std::uint64_t bits) { return static_cast<std::size_t>(std::countr_zero(bits)) / 8; }

// Index of the first byte A-Z, or the size when there is none; eight bytes at
// a time, the last eight (or the first and last four) overlapping what came before.
std::size_t first_upper(std::string_view key) {
  const char* p = key.data();
  const std::size_t n = key.size();
  if constexpr (std::endian::native == std::endian::little) {
    if (n >= 8) {
      std::uint64_t word;
      std::size_t i = 0;
      for (; i + 8 <= n; i += 8) {
        std::memcpy(&word, p + i, 8);
        if (const std::uint64_t upper = upper_bits(word)) return i + byte_index(upper);
      }
      if (i == n) return n;
      std::memcpy(&word, p + n - 8, 8);
      const std::uint64_t upper = upper_bits(word);
      return upper ? n - 8 + byte_index(upper) : n;
    }
    if (n >= 4) {
      std::uint32_t head;
      std::uint32_t tail;
      std::memcpy(&head, p, 4);
      std::memcpy(&tail, p + n - 4, 4);
      const std::uint64_t upper = upper_bits(head | std::uint64_t{tail} << 32);
      if (!upper) return n;
      const std::size_t k = byte_index(upper);
      return k < 4 ? k : n - 8 + k;
    }
  }
  std::size_t i = 0;
  while (i < n && !is_upper(p[i])) ++i;
  return i;
}

}  // namespace

LowerKey::LowerKey(std::string_view key) {
  const std::size_t first = first_upper(key);
  if (first == key.size()) {
    view_ = key;
    return;
  }
  char* out = buffer_.data();
  if (key.size() > buffer_.size()) {
    long_.resize(key.size());
    out = long_.data();
  }
  std::memcpy(out, key.data(), first);
  for (std::size_t i = first; i < key.size(); ++i) out[i] = fold(key[i]);
  view_ = std::string_view(out, key.size());
}

}  // namespace qmk
