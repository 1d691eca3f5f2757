/*
 * Joins separately built sections into one Markdown hover text.
 */
#include "features/hover/hover_sections.h"

namespace qmk {

void append_hover_section(std::string& text, std::string_view section) {
  // The blank line before the rule matters: directly under text, Markdown reads "---" as a heading
  // underline.
  if (!text.empty() && !text.ends_with("---\n\n")) text += "\n\n---\n\n";
  text += section;
}

}  // namespace qmk
