#include "utils/lower_key.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace qmk {

namespace {

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
char fold(char c) { return is_upper(c) ? static_cast<char>(c - 'A' + 'a') : c; }

// Index of the first byte A-Z, or the size when there is none; eight bytes at a time.
std::size_t first_upper(std::string_view key) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHigh = kOnes * 0x80;
  std::size_t i = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; i + 8 <= key.size(); i += 8) {
      std::uint64_t word;
      std::memcpy(&word, key.data() + i, 8);
      // With each byte's top bit set no subtraction borrows across bytes; a byte
      // is A-Z when its low seven bits are in range and its own top bit is clear.
      const std::uint64_t raised = word | kHigh;
      const std::uint64_t upper = (raised - kOnes * 'A') & ~(raised - kOnes * ('Z' + 1)) & ~word & kHigh;
      if (upper != 0) return i + static_cast<std::size_t>(std::countr_zero(upper)) / 8;
    }
  }
  while (i < key.size() && !is_upper(key[i])) ++i;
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
