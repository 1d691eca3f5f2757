/*
 * Finds keys and texture paths in a parsed script that depart from a convention and appends one
 * edit for each, leaving the text itself alone. Each fix walks the node tree by itself and judges
 * a key by its bytes in the source, so the tree has to be the parse of the same text. Edits are
 * added behind those already in the list.
 */
#include "features/code_actions/key_fixes.h"

#include <algorithm>
#include <array>

#include "extract/variables.h"
#include "rules/gfx_textures.h"
#include "utils/ascii_case.h"

namespace qmk {
namespace {

constexpr std::array<std::string_view, 17> kSpellings = {
    "spriteTypes", "spriteType", "name",    "texturefile",          "ideologies",   "types",
    "ideas",       "country",    "national_focus", "leader_traits", "country_leader_traits", "traits",
    "orientation", "buttonType", "containerWindowType", "origo", "alwaystransparent",
};

// Calls `fn(node)` for every node, each before the nodes inside its value.
template <class Fn>
void walk(const NodeList& items, Fn&& fn) {
  for (const AstNode& node : items) {
    fn(node);
    if (const AstValue* v = node.value())
      if (const NodeList* children = v->children()) walk(*children, fn);
  }
}

// Reversed offsets, or offsets past the end of the text, give an empty key, which equals no
// spelling in the table.
std::string_view written_key(const AstStatement& s, std::string_view text) {
  if (s.key_start > s.key_end || s.key_end > text.size()) return {};
  return text.substr(s.key_start, s.key_end - s.key_start);
}

}  // namespace

std::span<const std::string_view> conventional_key_spellings() { return kSpellings; }

void fix_casing_conventions(const NodeList& items, FormattingEdits& edits, std::string_view text,
                            const DefinedName& defined) {
  for (const AstNode& node : items) {
    const AstStatement* s = node.statement();
    if (!s) {
      // A bare value has no key of its own, but the blocks inside it may hold keys to fix.
      if (const AstValue* v = node.value())
        if (const NodeList* children = v->children()) fix_casing_conventions(*children, edits, text, defined);
      continue;
    }
    const std::string_view key = written_key(*s, text);
    // The `continue` here and the one below also skip the descent at the end of the loop, which is
    // what leaves everything inside such a block untouched.
    if (std::any_of(VARIABLE_KEYS.begin(), VARIABLE_KEYS.end(),
                    [&](std::string_view k) { return equals_ignore_ascii_case(key, k); }))
      continue;
    if (defined && defined(key)) continue;
    for (const std::string_view spelling : kSpellings) {
      if (!equals_ignore_ascii_case(key, spelling)) continue;
      // "SpriteType" becomes "spriteType"; a key that is already right gives no edit but still
      // ends the search.
      if (key != spelling) edits.push_back({s->key_range(), std::string(spelling)});
      break;
    }
    if (const NodeList* children = s->value.children()) fix_casing_conventions(*children, edits, text, defined);
  }
}

void fix_unit_type_casing(const UnitTypeSpelling& spelling, const NodeList& items, FormattingEdits& edits,
                          std::string_view text, std::optional<std::string_view> filter) {
  walk(items, [&](const AstNode& node) {
    const AstStatement* s = node.statement();
    if (!s || !s->value.block()) return;
    const std::string_view key = written_key(*s, text);
    if (!equals_ignore_ascii_case(key, "support") && !equals_ignore_ascii_case(key, "regiments")) return;
    for (const AstNode& entry : s->value.block()->children) {
      // Only entries that open a block count as units; a plain `a = 1` in the list is passed over.
      const AstStatement* unit = entry.statement();
      if (!unit || !unit->value.children()) continue;
      const auto canonical = spelling(written_key(*unit, text));
      // The filter is compared with the index's spelling, not the written one, so every miscased
      // form of the wanted unit type passes.
      if (!canonical || (filter && *canonical != *filter)) continue;
      edits.push_back({unit->key_range(), *canonical});
    }
  });
}

void fix_path_separators(const NodeList& items, FormattingEdits& edits, std::string_view text) {
  walk(items, [&](const AstNode& node) {
    const AstStatement* s = node.statement();
    if (!s || !equals_ignore_ascii_case(written_key(*s, text), "texturefile")) return;
    if (!s->value.scalar() && !s->value.quoted()) return;
    const auto path = value_text(s->value, text);
    if (!path || (path->find("//") == std::string_view::npos && path->find('\\') == std::string_view::npos)) return;
    // The edit replaces the whole value and brings its own quotes, so an unquoted path gains them.
    edits.push_back({s->value_range, "\"" + texture_path_suggestion(*path) + "\""});
  });
}

}  // namespace qmk
