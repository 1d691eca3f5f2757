#pragma once

#include <cstdint>

namespace qmk {

// A range inside one text: 0-based lines, byte columns from the start of the line, exclusive end.
struct LineColRange {
  std::uint32_t start_line = 0;
  std::uint32_t start_col = 0;
  std::uint32_t end_line = 0;
  std::uint32_t end_col = 0;
  friend bool operator==(const LineColRange&, const LineColRange&) = default;
};

}  // namespace qmk
