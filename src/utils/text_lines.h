#pragma once

#include <string_view>
#include <vector>

namespace qmk {

// The text without a leading UTF-8 byte-order mark.
std::string_view skip_bom(std::string_view text);

// True when the text begins with the UTF-8 byte-order mark EF BB BF.
bool has_bom(std::string_view text);

// Lines split at "\n", each without its "\n" and one "\r" before it; a final "\n" opens no empty
// line, and an empty text has no lines.
std::vector<std::string_view> split_lines(std::string_view text);

// Reads the lines of a text one at a time, by the same rule as split_lines.
class LineReader {
 public:
  explicit LineReader(std::string_view text) : text_(text) {}
  // Stores the next line in `line`; false when no line is left.
  bool next(std::string_view& line);

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace qmk
