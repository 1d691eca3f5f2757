#include "extract/text_colors.h"

#include <re2/re2.h>

#include <cstddef>
#include <optional>
#include <string>

namespace qmk {
namespace {

constexpr std::string_view kKey = "textcolors";

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The offset just after the "{" of a "textcolors = {" opening at `key`, with
// or without blanks around "=": none when the key is part of a longer name
// or no block follows.
std::optional<std::size_t> block_start(std::string_view text, std::size_t key) {
  if (key > 0 && is_name_char(text[key - 1])) return std::nullopt;
  std::size_t i = key + kKey.size();
  if (i < text.size() && is_name_char(text[i])) return std::nullopt;
  while (i < text.size() && is_blank(text[i])) ++i;
  if (i >= text.size() || text[i] != '=') return std::nullopt;
  ++i;
  while (i < text.size() && is_blank(text[i])) ++i;
  if (i >= text.size() || text[i] != '{') return std::nullopt;
  return i + 1;
}

// A colour entry: a letter, "=", three components in braces.
constexpr std::string_view kColorCodePattern = R"re("?(.)"?\s*=\s*\{\s*(\d{1,3})\s+(\d{1,3})\s+(\d{1,3})\s*\})re";

// RE2's \s and \d are ASCII only; entries may use any Unicode white space and
// decimal digit, so both are spelled out as Unicode classes.
std::string with_unicode_classes(std::string_view pattern) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '\\' && i + 1 < pattern.size()) {
      const char c = pattern[++i];
      if (c == 's') {
        out += R"([\t\n\v\f\r\x{85}\p{Z}])";
      } else if (c == 'd') {
        out += R"(\p{Nd})";
      } else {
        out += '\\';
        out += c;
      }
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::uint32_t clamp_u32(std::size_t n) { return n > UINT32_MAX ? UINT32_MAX : static_cast<std::uint32_t>(n); }

// An ASCII decimal component from 0 to 255; 0 for anything else.
std::uint8_t component(std::string_view digits) {
  unsigned value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value > 255 ? 0 : static_cast<std::uint8_t>(value);
}

}  // namespace

std::vector<TextColorsBlock> find_textcolors_blocks(std::string_view text) {
  std::vector<TextColorsBlock> blocks;
  std::size_t pos = 0;
  std::size_t counted_to = 0;  // line feeds counted up to here
  std::size_t line = 0;
  std::size_t line_start = 0;  // offset just after the last line feed before `counted_to`
  while (true) {
    const std::size_t found = text.find(kKey, pos);
    if (found == std::string_view::npos) break;
    const std::optional<std::size_t> start = block_start(text, found);
    if (!start) {
      pos = found + kKey.size();
      continue;
    }
    // Counted up to the block's inside, which may begin on a later line.
    for (std::size_t i = counted_to; i < *start; ++i) {
      if (text[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    counted_to = *start;
    const std::size_t inner_start = *start;
    std::size_t depth = 1;
    std::size_t i = inner_start;
    for (; i < text.size(); ++i) {
      if (text[i] == '{') {
        ++depth;
      } else if (text[i] == '}' && --depth == 0) {
        break;
      }
    }
    blocks.push_back(TextColorsBlock{clamp_u32(line), std::string(text.substr(inner_start, i - inner_start)),
                                     clamp_u32(inner_start - line_start)});
    if (i >= text.size()) break;  // left open: it ran to the end
    pos = i;
  }
  return blocks;
}

const re2::RE2& color_code_pattern() {
  static const re2::RE2 pattern(with_unicode_classes(kColorCodePattern));
  return pattern;
}

void read_color_codes(const TextColorsBlock& block, std::string_view path, ExtractorOutput<TextColorRecord>& out) {
  const re2::RE2& pattern = color_code_pattern();
  const std::string_view inner = block.inner_text;
  FileRef file(path);
  re2::StringPiece groups[5];
  std::size_t pos = 0;
  std::size_t counted_to = 0;
  std::size_t line = block.line;
  std::optional<std::size_t> line_start;  // just after the last line feed before `counted_to`
  const re2::StringPiece subject(inner.data(), inner.size());
  while (pos < inner.size() && pattern.Match(subject, pos, inner.size(), re2::RE2::UNANCHORED, groups, 5)) {
    const std::size_t start = static_cast<std::size_t>(groups[0].data() - inner.data());
    const std::size_t end = start + groups[0].size();
    for (std::size_t i = counted_to; i < start; ++i) {
      if (inner[i] == '\n') {
        ++line;
        line_start = i + 1;
      }
    }
    counted_to = start;
    const std::size_t column = line_start ? start - *line_start : block.column + start;
    TextColorRecord record;
    record.name = std::string(groups[1].data(), groups[1].size());
    record.file = file.get();
    record.range = LineColRange{clamp_u32(line), clamp_u32(column), clamp_u32(line), clamp_u32(column + (end - start))};
    record.r = component({groups[2].data(), groups[2].size()});
    record.g = component({groups[3].data(), groups[3].size()});
    record.b = component({groups[4].data(), groups[4].size()});
    std::string name = record.name;
    insert_replacing(out, std::move(name), std::move(record));
    pos = end;
  }
}

}  // namespace qmk
