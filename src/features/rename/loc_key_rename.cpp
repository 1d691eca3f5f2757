#include "features/rename/loc_key_rename.h"

#include <cstdint>

#include "utils/text_lines.h"
#include "utils/line_index.h"

namespace qmk {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Whether `rest` (what follows a key) makes an entry: a colon, digits, blanks
// and the opening quote of its text.
bool entry_follows(std::string_view rest) {
  if (rest.empty() || rest.front() != ':') return false;
  std::size_t i = 1;
  while (i < rest.size() && is_digit(rest[i])) ++i;
  while (i < rest.size() && is_blank(rest[i])) ++i;
  return i < rest.size() && rest[i] == '"';
}

}  // namespace

std::vector<std::string> idea_localisation_keys(std::string_view idea) {
  return {std::string(idea), std::string(idea) + "_desc"};
}

std::vector<RenameEdit> collect_loc_key_edits(std::string_view text,
                                              const std::vector<std::pair<std::string, std::string>>& renames) {
  std::vector<RenameEdit> out;
  ProtocolLineReader reader(text);
  std::uint32_t number = 0;
  for (std::string_view line; reader.next(line); ++number) {
    std::size_t start = 0;
    while (start < line.size() && is_blank(line[start])) ++start;
    const std::string_view rest = line.substr(start);
    for (const auto& [from, to] : renames) {
      if (from.empty() || !rest.starts_with(from) || !entry_follows(rest.substr(from.size()))) continue;
      const std::vector<std::uint32_t> utf16 = utf16_offsets(line);
      out.push_back(RenameEdit{Range{{number, utf16[start]}, {number, utf16[start + from.size()]}}, to});
      break;
    }
  }
  return out;
}

}  // namespace qmk
