/*
 * Renames a variable where localisation text shows its value. localisation_variable_ranges
 * compares the spans of each line with the name, and collect_loc_variable_edits turns the ranges
 * into edits.
 */
#include "features/rename/loc_variable_rename.h"

#include <cstdint>
#include <optional>
#include <string>

#include "data/variable_reference.h"
#include "features/rename/name_spelling.h"
#include "utils/line_index.h"
#include "utils/text_lines.h"

namespace qmk {

std::vector<Range> localisation_variable_ranges(std::string_view text, std::string_view name) {
  std::vector<Range> out;
  // An empty name would pass the search on every line.
  if (name.empty()) return out;
  ProtocolLineReader reader(text);
  std::uint32_t number = 0;
  for (std::string_view line; reader.next(line); ++number) {
    if (line.find(name) == std::string_view::npos) continue;
    std::optional<std::vector<std::uint32_t>> utf16;
    for (const auto& [start, end] : localisation_variable_spans(line)) {
      if (line.substr(start, end - start) != name) continue;
      // Converted once per line, and only when a span really matches.
      if (!utf16) utf16 = utf16_offsets(line);
      out.push_back(Range{{number, (*utf16)[start]}, {number, (*utf16)[end]}});
    }
  }
  return out;
}

TextRenameEdits collect_loc_variable_edits(std::string_view text, std::string_view old_name,
                                           std::string_view new_name) {
  TextRenameEdits out;
  // These characters delimit the reference itself, so a name holding one would change where it
  // ends.
  const bool fits = name_fits_site(new_name, false) && new_name.find_first_of("|[]") == std::string_view::npos;
  for (const Range& range : localisation_variable_ranges(text, old_name)) {
    out.edits.push_back(RenameEdit{range, std::string(new_name)});
    // The edits are still listed when the name does not fit; without a site the flag keeps its
    // initial value.
    out.unwritable = out.unwritable || !fits;
  }
  return out;
}

}  // namespace qmk
