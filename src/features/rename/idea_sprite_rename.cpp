/*
 * Renames an idea's default sprite in one parsed file by turning the values that name it into text
 * edits. idea_sprite_edits fills a SpriteWalk, whose visit recurses through the tree and hands
 * leaf values to take; take asks renamed for the replacement and collects it with a byte range in
 * out. The ranges are then sorted, moved past a byte-order mark if needed, and turned into
 * protocol ranges.
 */
#include "features/rename/idea_sprite_rename.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <utility>

#include "utils/ascii_case.h"
#include "utils/line_index.h"
#include "utils/text_lines.h"

namespace qmk {
namespace {

constexpr std::string_view kSpritePrefix = "GFX_idea_";
constexpr std::uint32_t kBomBytes = 3;

// Whether `relative_path` lies below common/ideas (any letter case).
bool in_idea_folder(std::string_view path) {
  while (path.starts_with('/')) path.remove_prefix(1);
  constexpr std::string_view kFolder = "common/ideas/";
  // The size must exceed the folder's, so the bare folder path does not count.
  return path.size() > kFolder.size() && equals_ignore_ascii_case(path.substr(0, kFolder.size()), kFolder);
}

// Holds a reference and views, so the parse and both idea names must outlive the walk.
struct SpriteWalk {
  const ParsedFile& parse;
  bool idea_file;
  std::string old_sprite;
  std::string new_sprite;
  std::string_view old_idea;
  std::string_view new_idea;
  std::vector<std::pair<LineColRange, std::string>> out;

  // The text that replaces `value` where it names the sprite; none elsewhere.
  std::optional<std::string> renamed(std::string_view value, bool picture) const {
    if (value == old_sprite) return new_sprite;
    if (!picture) return std::nullopt;
    // An idea's picture may leave out "GFX_idea_" or "GFX_".
    if (value == old_idea) return std::string(new_idea);
    // The exact length leaves no gap or overlap between the two tests: for the idea "foo" only the
    // 8 bytes of "idea_foo" fit.
    if (value.size() == old_idea.size() + 5 && value.starts_with("idea_") && value.ends_with(old_idea))
      return "idea_" + std::string(new_idea);
    return std::nullopt;
  }

  void take(const AstValue& value, const LineColRange& range, bool picture) {
    if (range.start_line != range.end_line) return;
    const auto text = value_text(value, parse.text_view());
    if (!text) return;
    auto to = renamed(*text, picture);
    if (!to) return;
    LineColRange at = range;
    // A quoted value's range includes its quotes, which must survive the edit: columns 10 to 24
    // become 11 to 23.
    if (value.quoted()) {
      ++at.start_col;
      --at.end_col;
    }
    out.emplace_back(at, std::move(*to));
  }

  void visit(const NodeList& items) {
    for (const AstNode& item : items) {
      if (const auto* bare = item.bare_value()) {
        if (const NodeList* block = bare->value.children())
          visit(*block);
        else
          take(bare->value, bare->range, false);
        continue;
      }
      const auto* s = item.statement();
      if (!s) continue;
      if (const NodeList* block = s->value.children()) {
        visit(*block);
        continue;
      }
      take(s->value, s->value_range, idea_file && equals_ignore_ascii_case(parse.key(*s), "picture"));
    }
  }
};

}  // namespace

std::string idea_default_sprite(std::string_view idea) { return std::string(kSpritePrefix) + std::string(idea); }

std::vector<RenameEdit> idea_sprite_edits(std::string_view text, const ParsedFile& parse,
                                          std::string_view relative_path, std::string_view old_idea,
                                          std::string_view new_idea) {
  std::vector<RenameEdit> edits;
  // Every spelling that renamed accepts contains the old idea's name, so a text without it needs
  // no walk. An empty name would make the prefix alone a match.
  if (old_idea.empty() || text.find(old_idea) == std::string_view::npos) return edits;
  SpriteWalk walk{parse, in_idea_folder(relative_path), idea_default_sprite(old_idea), idea_default_sprite(new_idea),
                  old_idea, new_idea, {}};
  walk.visit(parse.items);
  if (walk.out.empty()) return edits;
  std::stable_sort(walk.out.begin(), walk.out.end(), [](const auto& a, const auto& b) {
    return std::pair(a.first.start_line, a.first.start_col) < std::pair(b.first.start_line, b.first.start_col);
  });
  // The parse counts line 0 from after a byte-order mark the text may start with.
  const bool bom = has_bom(text) && parse.text_view().size() + kBomBytes == text.size();
  const LineIndex lines(text);
  edits.reserve(walk.out.size());
  for (auto& [range, to] : walk.out) {
    if (bom && range.start_line == 0) range.start_col += kBomBytes;
    if (bom && range.end_line == 0) range.end_col += kBomBytes;
    edits.push_back(RenameEdit{lines.to_lsp_range(range), std::move(to)});
  }
  return edits;
}

}  // namespace qmk
