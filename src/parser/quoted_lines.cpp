/*
 * Walks a tree depth first to gather the quoted texts that cross a line end, then finds by binary
 * search whether a line's start or end falls in one.
 */
#include "parser/quoted_lines.h"

#include <algorithm>

namespace qmk {
namespace {

// Key, then value, then children: this order keeps the spans sorted, which both searches rely on.
void collect(const NodeList& items, QuotedLines& out) {
  for (const AstNode& node : items) {
    const AstValue* value = node.value();
    if (!value) continue;
    if (const auto* s = node.statement()) {
      if (s->key_lines > 0) out.add(s->key_range());
      if (value->quoted()) out.add(s->value_range);
    } else if (value->quoted()) {
      out.add(node.bare_value()->range);
    }
    if (const NodeList* children = value->children()) collect(*children, out);
  }
}

}  // namespace

bool QuotedLines::ends_inside(std::uint32_t line) const {
  // The first span that ends after `line`; spans never overlap.
  const auto it = std::upper_bound(spans_.begin(), spans_.end(), line,
                                   [](std::uint32_t l, const Span& s) { return l < s.last; });
  return it != spans_.end() && it->first <= line;
}

bool QuotedLines::starts_inside(std::uint32_t line) const {
  const auto it = std::lower_bound(spans_.begin(), spans_.end(), line,
                                   [](const Span& s, std::uint32_t l) { return s.last < l; });
  return it != spans_.end() && it->first < line;
}

QuotedLines collect_quoted_lines(const NodeList& items) {
  QuotedLines out;
  collect(items, out);
  return out;
}

}  // namespace qmk
