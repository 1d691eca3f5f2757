/*
 * Answers a hover in a localisation file. The cursor position is turned into a line and byte
 * column, entry_at finds the entry there, and the part that was hit decides between a bare preview
 * and the full view with key, raw text and preview.
 */
#include "features/hover/loc_hover.h"

#include <cstdint>

#include <fmt/format.h>

#include "features/hover/loc_preview_text.h"
#include "utils/markdown_link.h"

namespace qmk {
namespace {

enum class Part { Key, Text };

// `entry` points into the LocFile that was searched, so a hit must not outlive that file.
struct Hit {
  const LocEntry* entry = nullptr;
  Part part = Part::Key;
};

std::optional<Hit> entry_at(const LocFile& file, std::uint32_t line, std::uint32_t column) {
  for (const auto& [key, entry] : file.entries) {
    const LineColRange& r = entry.key_range;
    if (r.start_line != line) continue;
    // Both ends count as inside the key. The key is tested first, so a column shared with the text
    // counts as the key.
    if (r.start_col <= column && column <= r.end_col) return Hit{&entry, Part::Key};
    if (entry.text_column <= column && column <= entry.text_column + entry.text.size()) return Hit{&entry, Part::Text};
  }
  return std::nullopt;
}

// "**Context:** ..." and the defining file when the key names an achievement's or ribbon's name or description.
void append_achievement_context(std::string& out, std::string_view key, const SymbolIndex& index) {
  std::string_view role;
  if (key.ends_with("_NAME")) role = "Name";
  else if (key.ends_with("_DESC")) role = "Description";
  else return;
  // Both suffixes are five characters long, so one cut fits either: "win_war_NAME" gives
  // "win_war".
  const std::string_view base = key.substr(0, key.size() - 5);
  const auto achievement = index.achievements.current(base);
  if (!achievement) return;
  out += fmt::format("**Context:** {} for {} `{}`\n\n", role, achievement->is_ribbon ? "Ribbon" : "Achievement", base);
  out += fmt::format("Defined in: {}\n\n---\n\n", markdown_file_link(achievement->file.view()));
}

}  // namespace

std::optional<LocHover> localisation_hover(const LocHoverInputs& in) {
  // Entry columns are compared with byte lengths, so the editor's character position has to be
  // converted first.
  const auto [line, column] = position_to_byte_column(in.text, in.position.line, in.position.character);
  const auto hit = entry_at(in.file, line, column);
  if (!hit) return std::nullopt;
  const LocEntry& entry = *hit->entry;
  const std::string preview = render_loc_preview(entry.text, &in.index.localisation_keys, &in.colours);

  LocHover out;
  // The range is that of the key even when the cursor is on the text.
  out.range = in.lines.to_lsp_range(entry.key_range);
  if (hit->part == Part::Text) {
    out.text = "### \xF0\x9F\x91\x81\xEF\xB8\x8F Localization Preview\n\n" + preview;
    return out;
  }
  const std::string_view key = entry.key.view();
  out.text = fmt::format("### \xF0\x9F\x8C\x90 Localization: {}\n\n", key);
  append_achievement_context(out.text, key, in.index);
  out.text += fmt::format("**Raw:** `{}`\n\n", entry.text);
  out.text += "**Preview:**\n\n";
  out.text += preview;
  return out;
}

}  // namespace qmk
