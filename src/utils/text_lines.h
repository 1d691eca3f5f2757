#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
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

// Offset of the first carriage return that no line feed follows, or npos.
std::size_t first_lone_cr(std::string_view text);

// The text with a line feed in place of each carriage return that no line
// feed follows: the same bytes at the same offsets, and lines as the editor
// protocol counts them ended by line feeds.
std::string with_line_feeds(std::string_view text);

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

// Finds the line ends ("\r" or "\n") of a text from increasing offsets; each
// kind is searched once per occurrence, so a walk over the text is linear.
class LineEndFinder {
 public:
  explicit LineEndFinder(std::string_view text) : text_(text) {}
  // Offset of the first "\r" or "\n" at or after `from`, or npos.
  std::size_t next(std::size_t from);

 private:
  struct Cached {
    std::size_t at = 0;
    bool known = false;
  };
  std::size_t find(Cached& cached, char byte, std::size_t from);

  std::string_view text_;
  Cached cr_;
  Cached lf_;
};

// Reads the lines of a text as the editor protocol counts them: each ended by
// "\r\n", "\n" or a lone "\r" and given without it; a line end at the very end
// of the text opens no further line, and an empty text has no lines.
class ProtocolLineReader {
 public:
  explicit ProtocolLineReader(std::string_view text) : text_(text), ends_(text) {}
  bool next(std::string_view& line);

  // Where the line last read starts, counted as the program counts lines (by
  // line feeds alone): that line's number and the byte column in it.
  std::uint32_t feed_line() const { return feed_line_; }
  std::uint32_t feed_column() const { return static_cast<std::uint32_t>(start_ - feed_start_); }

 private:
  std::string_view text_;
  LineEndFinder ends_;
  std::size_t pos_ = 0;
  std::size_t start_ = 0;        // start of the line last read
  std::uint32_t feed_line_ = 0;  // its line by line feeds
  std::size_t feed_start_ = 0;   // where that line starts
  bool after_feed_ = false;      // the line last read ended in a line feed
};

}  // namespace qmk
