/*
 * Brings a document's text up to date with one batch of edits, skipping those a later whole-text
 * change overrides.
 */
#include "lsp/content_changes.h"

#include <algorithm>
#include <cstddef>

#include "utils/line_index.h"

namespace qmk {

void apply_content_changes(std::string& text, std::vector<ContentChange>& changes) {
  // A whole-text change makes every change before it moot.
  auto first = changes.begin();
  // Ends on the last change without a range; with none, `first` stays at the beginning and every
  // edit is applied.
  for (auto it = changes.begin(); it != changes.end(); ++it)
    if (!it->range) first = it;
  for (auto it = first; it != changes.end(); ++it) {
    if (!it->range) {
      text = std::move(it->text);
      continue;
    }
    const std::size_t start = position_to_offset(text, it->range->start);
    const std::size_t end = std::max(start, position_to_offset(text, it->range->end));
    text.replace(start, end - start, it->text);
  }
}

}  // namespace qmk
