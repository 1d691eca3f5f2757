#pragma once

#include <cstddef>

namespace qmk {

// Texts from this size on are huge documents: the pages their trees and
// findings freed go back to the system at once rather than when the
// allocator gets to them, so the next step's peak does not stack on them.
inline constexpr std::size_t kHugeDocumentBytes = std::size_t{8} << 20;

// Hands the allocator's freed but still resident pages back to the system.
// A no-op under an allocator that cannot (the sanitizer builds).
void return_free_memory();

// The same when `text_bytes` makes a document huge.
inline void return_free_memory_after(std::size_t text_bytes) {
  if (text_bytes >= kHugeDocumentBytes) return_free_memory();
}

}  // namespace qmk
