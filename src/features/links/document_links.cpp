/*
 * Formats event target occurrences as Markdown file links marked global or local; a file with
 * several occurrences is listed once for each.
 */
#include "features/links/document_links.h"

#include <fmt/format.h>

namespace qmk {

std::vector<std::string> event_target_file_links(std::span<const EventTargetRecord> occurrences) {
  std::vector<std::string> out;
  out.reserve(occurrences.size());
  for (const auto& occurrence : occurrences)
    out.push_back(fmt::format("{} ({})", markdown_file_link(occurrence.file.view()),
                              occurrence.is_global ? "Global" : "Local"));
  return out;
}

}  // namespace qmk
