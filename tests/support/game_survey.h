#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "extract/extractor_kernel.h"
#include "parser/ast.h"
#include "utils/ascii_case.h"

// What the surveys of the game's scripts share: where each key and value
// stands, and the lines they search.
namespace qmk {

// Appends every key and text value of `items` as a `Token` {range, place,
// key}: the place (`Key`, `Value`, `Quoted` or `Entry` of the token's place
// enum) and the lower-case key it stands under, the statement's own key for
// a key or a bare entry's block. `value_key(parent, key)` names the key a
// value is told by.
template <class Token, class ValueKey>
void collect_script_tokens(const NodeList& items, std::string_view text, const std::string& parent,
                           std::vector<Token>& out, const ValueKey& value_key) {
  using Place = decltype(Token::place);
  for (const AstNode& item : items) {
    if (const auto* bare = item.bare_value()) {
      if (const NodeList* block = bare->value.children())
        collect_script_tokens(*block, text, parent, out, value_key);
      else
        out.push_back(Token{bare->range, Place::Entry, parent});
      continue;
    }
    const auto* s = item.statement();
    if (!s) continue;
    const std::string key = ascii_lower(key_text(*s, text));
    out.push_back(Token{s->key_range(), Place::Key, parent});
    if (const NodeList* block = s->value.children())
      collect_script_tokens(*block, text, key, out, value_key);
    else
      out.push_back(Token{s->value_range, s->value.quoted() ? Place::Quoted : Place::Value, value_key(parent, key)});
  }
}

// Whether `r` holds the byte column `col` of `line`.
inline bool holds(const LineColRange& r, std::uint32_t line, std::uint32_t col) {
  if (line < r.start_line || line > r.end_line) return false;
  if (line == r.start_line && col < r.start_col) return false;
  return line != r.end_line || col < r.end_col;
}

// The lines of a text without their comments, read in order: a line is cut
// at its first "#" outside double quotes. In a script or interface text
// (`carry`) a string left open at a line's end goes on in the next line, as
// the parser reads it; a localisation line is read alone.
class CommentCutter {
 public:
  explicit CommentCutter(bool carry) : carry_(carry) {}

  std::string_view operator()(std::string_view line) {
    if (!carry_) quoted_ = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (quoted_ && line[i] == '\\') {
        ++i;
      } else if (line[i] == '"') {
        quoted_ = !quoted_;
      } else if (line[i] == '#' && !quoted_) {
        return line.substr(0, i);
      }
    }
    return line;
  }

 private:
  bool carry_;
  bool quoted_ = false;
};

}  // namespace qmk
