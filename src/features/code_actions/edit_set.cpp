#include "features/code_actions/edit_set.h"

#include <algorithm>
#include <tuple>

namespace qmk {
namespace {

bool before(const Position& a, const Position& b) { return std::tie(a.line, a.character) < std::tie(b.line, b.character); }

bool is_empty(const Range& r) { return !before(r.start, r.end); }

}  // namespace

bool edits_overlap(const TextEditValue& a, const TextEditValue& b) {
  const Range& x = a.range;
  const Range& y = b.range;
  if (is_empty(x) && is_empty(y)) return false;
  if (is_empty(x)) return before(y.start, x.start) && before(x.start, y.end);
  if (is_empty(y)) return before(x.start, y.start) && before(y.start, x.end);
  return before(x.start, y.end) && before(y.start, x.end);
}

std::vector<TextEditValue> non_overlapping_edits(std::vector<TextEditValue> edits) {
  std::stable_sort(edits.begin(), edits.end(), [](const TextEditValue& a, const TextEditValue& b) {
    if (a.range.start != b.range.start) return before(a.range.start, b.range.start);
    return before(a.range.end, b.range.end);
  });
  std::vector<TextEditValue> taken;
  taken.reserve(edits.size());
  for (TextEditValue& e : edits) {
    // Taken edits are sorted and disjoint, so the last one reaches furthest.
    if (!taken.empty() && edits_overlap(taken.back(), e)) continue;
    taken.push_back(std::move(e));
  }
  return taken;
}

}  // namespace qmk
