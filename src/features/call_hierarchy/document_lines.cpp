#include "features/call_hierarchy/document_lines.h"

#include "utils/text_lines.h"

namespace qmk {

DocumentLines::DocumentLines(std::string_view parsed, bool bom) : index_(parsed), bom_units_(bom ? 1 : 0) {}

std::string_view DocumentLines::parsed_part(std::string_view text) {
  // The mark takes three bytes in UTF-8.
  return text.size() > 2 && has_bom(text) ? text.substr(3) : text;
}

DocumentLines DocumentLines::of_text(std::string_view text) {
  const std::string_view parsed = parsed_part(text);
  return DocumentLines(parsed, parsed.size() != text.size());
}

Range DocumentLines::to_protocol(const LineColRange& range) const {
  Range out = index_.to_lsp_range(range);
  if (out.start.line == 0) out.start.character += bom_units_;
  if (out.end.line == 0) out.end.character += bom_units_;
  return out;
}

std::pair<std::uint32_t, std::uint32_t> DocumentLines::to_parse_position(std::string_view parsed, Position position) const {
  std::uint32_t character = position.character;
  // With a mark, character 5 becomes 4, and character 0 stays 0 instead of wrapping round below
  // zero.
  if (position.line == 0) character = character >= bom_units_ ? character - bom_units_ : 0;
  return position_to_byte_column(parsed, position.line, character);
}

}  // namespace qmk
