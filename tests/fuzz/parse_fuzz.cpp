// Feeds arbitrary bytes to the script parser and converts every range of the result.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "parser/parser.h"
#include "utils/line_index.h"

namespace {

// Results are thrown away: what counts is that no conversion fails on a range or value parsed from
// broken input. Recursion goes as deep as the blocks nest.
void walk(const qmk::NodeList& items, const qmk::ParsedFile& f, const qmk::LineIndex& idx) {
  for (const qmk::AstNode& n : items) {
    idx.to_lsp_range(n.range());
    if (const auto* v = n.value()) {
      (void)qmk::value_text(*v, f.text_view());
      (void)qmk::value_as_i32(*v, f.text_view());
      if (const auto* kids = v->children()) walk(*kids, f, idx);
    }
    if (const auto* s = n.statement()) (void)f.key(*s);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const qmk::ParsedFile f = qmk::parse_script(text);
  // Built on the text the parsed file holds, the same text the walk and the column conversion
  // read.
  const qmk::LineIndex idx(f.text_view());
  walk(f.items, f, idx);
  for (const auto& e : f.errors) {
    // An error's start goes to an LSP position and from there back to a byte column.
    const qmk::Range r = idx.to_lsp_range(e.range);
    (void)qmk::position_to_byte_column(f.text_view(), r.start.line, r.start.character);
  }
  return 0;
}
