/*
 * Turns each line that is neither blank nor a comment into a definition record, the last of equal
 * keys replacing the others.
 */
#include "extract/ignored_loc_keys.h"

#include <string>
#include <utility>

#include "extract/line_fields.h"

namespace qmk {

void extract_ignored_loc_keys(std::string_view text, std::string_view path, ExtractorOutput<DefinitionRecord>& out) {
  FileRef file(path);
  for_each_numbered_line(text, [&](std::string_view line, std::uint32_t index) {
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos || line[start] == '#') return;
    // One past the last kept byte: "  KEY " gives start 2 and end 5.
    const std::size_t end = line.find_last_not_of(" \t") + 1;
    std::string key(line.substr(start, end - start));
    const LineColRange range{index, static_cast<std::uint32_t>(start), index, static_cast<std::uint32_t>(end)};
    insert_replacing(out, key, DefinitionRecord{key, file.get(), range});
  });
}

}  // namespace qmk
