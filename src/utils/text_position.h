#pragma once

#include <cstdint>

namespace qmk {

// A position as the editor counts it: 0-based line, UTF-16 code-unit column.
struct Position {
  std::uint32_t line = 0;
  std::uint32_t character = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

struct Range {
  Position start;
  Position end;
  friend bool operator==(const Range&, const Range&) = default;
};

}  // namespace qmk
