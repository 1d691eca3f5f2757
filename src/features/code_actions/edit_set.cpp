/*
 * Tests two edits for a clash with strict comparisons, so that touching ends never count.
 */
#include "features/code_actions/edit_set.h"

#include <tuple>

namespace qmk {
namespace {

bool before(const Position& a, const Position& b) { return std::tie(a.line, a.character) < std::tie(b.line, b.character); }

// A range whose end precedes its start counts as empty too.
bool is_empty(const Range& r) { return !before(r.start, r.end); }

}  // namespace

bool edits_overlap(const TextEditValue& a, const TextEditValue& b) {
  const Range& x = a.range;
  const Range& y = b.range;
  if (is_empty(x) && is_empty(y)) return false;
  // An insertion at 1:4 clashes with 1:2 to 1:6, not with 1:4 to 1:6.
  if (is_empty(x)) return before(y.start, x.start) && before(x.start, y.end);
  if (is_empty(y)) return before(x.start, y.start) && before(y.start, x.end);
  return before(x.start, y.end) && before(y.start, x.end);
}

}  // namespace qmk
