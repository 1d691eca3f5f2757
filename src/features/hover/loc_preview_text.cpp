/*
 * Prepares a raw localisation value for drawing: it expands references, resolves escapes, labels
 * the commands, flags and icons, and splits the result into coloured runs for the preview image.
 * Each step works on the output of the one before it, so their order matters. Expansion is
 * recursive, and one Expansion object carries its key path and lookup count through all levels, so
 * the limits hold for the whole expansion and not for each reference.
 */
#include "features/hover/loc_preview_text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "features/hover/loc_patterns.h"
#include "utils/unicode.h"

namespace qmk {
namespace {

struct Expansion {
  const LocalisationMap& map;
  std::vector<std::string> path;  // the keys being expanded, outermost first
  std::size_t lookups = 0;
};

// Appends as much of `piece` as the output cap leaves room for, cut on a character boundary.
void append_capped(std::string& out, std::string_view piece) {
  if (out.size() >= kMaxExpandedBytes) return;
  // With 2 bytes of room and a 3-byte character next, the cut moves back to before that character.
  std::size_t take = std::min(piece.size(), kMaxExpandedBytes - out.size());
  while (take < piece.size() && take > 0 && !is_char_boundary(piece, take)) --take;
  out.append(piece.substr(0, take));
}

void expand_into(std::string& out, std::string_view text, std::uint32_t depth, Expansion& e) {
  // The outermost text of a preview has depth 0, so texts at depth 10 are still expanded and those
  // at depth 11 are copied with their references as written.
  if (depth > kMaxExpansionDepth) {
    append_capped(out, text);
    return;
  }
  std::size_t copied = 0;
  for (auto m = find_variable_reference(text, 0); m; m = find_variable_reference(text, m->end)) {
    append_capped(out, text.substr(copied, m->start - copied));
    copied = m->end;
    const std::string_view whole = text.substr(m->start, m->end - m->start);
    const std::string_view key = m->group(text);
    // The path holds only the keys around this reference, so "$A$ $A$" expands twice, while "$A$"
    // inside A's own text stays as written.
    const bool open = out.size() < kMaxExpandedBytes && e.lookups < kMaxExpansions &&
                      std::find(e.path.begin(), e.path.end(), key) == e.path.end();
    std::optional<LocEntry> entry;
    if (open) {
      // Counted before the result is known, so keys missing from the map use up the limit too.
      ++e.lookups;
      entry = e.map.current(key);
    }
    if (!entry) {
      append_capped(out, whole);
      continue;
    }
    e.path.emplace_back(key);
    // The entry lives until the call returns, which the view of its text needs. The search runs
    // over that text and not over the output, so dollar signs from different texts cannot pair up.
    expand_into(out, entry->text, depth + 1, e);
    e.path.pop_back();
  }
  append_capped(out, text.substr(copied));
}

// Replaces matches from left to right without searching the inserted text again: "$$$$" becomes
// "$$". `from` must not be empty, or the search would never advance.
std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (std::size_t p = text.find(from); p != std::string_view::npos; p = text.find(from, p + from.size())) {
    out.append(text.substr(copied, p - copied));
    out.append(to);
    copied = p + from.size();
  }
  out.append(text.substr(copied));
  return out;
}

bool has_uppercase(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const DecodedChar d = decode_utf8(s, i);
    if (is_uppercase(d.code_point)) return true;
    i += d.length;
  }
  return false;
}

std::string bracket_label(std::string_view text, const PatternMatch& m) {
  const std::string_view s = m.group(text);
  const auto has = [&](char c) { return s.find(c) != std::string_view::npos; };
  // The order of the tests decides: "?a:b" is a condition and not a variable, and "x|Y" is a
  // format despite its capital.
  if (has('?') && has(':')) return "**[Condition: " + std::string(s) + "]**";
  // front() needs a non-empty group, which find_bracket_command guarantees. "?x|y" is labelled as
  // the variable "x".
  if (s.front() == '?') {
    const std::string_view rest = s.substr(1);
    return "**[Variable: " + std::string(rest.substr(0, rest.find('|'))) + "]**";
  }
  if (has('|')) return "**[Format: " + std::string(s) + "]**";
  if (has('.') || has_uppercase(s)) return "**[Scope: " + std::string(s) + "]**";
  return "**[" + std::string(s) + "]**";
}

// Whitespace and ASCII punctuation: the part of a segment split off before its rest.
bool is_blank_or_punctuation(char32_t c) {
  if (c >= 0x80) return is_white_space(c);
  return (c >= 0x09 && c <= 0x0D) || (c >= 0x20 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) ||
         (c >= 0x5B && c <= 0x60) || (c >= 0x7B && c <= 0x7E);
}

// Splits ", the end" into ", " and "the end" in the same colour; a segment made only of blanks and
// punctuation stays one run, and no empty run is added.
void push_segment(std::vector<PreviewSpan>& runs, std::string_view segment, const std::string& colour) {
  std::size_t lead = 0;
  while (lead < segment.size()) {
    const DecodedChar d = decode_utf8(segment, lead);
    if (!is_blank_or_punctuation(d.code_point)) break;
    lead += d.length;
  }
  if (lead > 0) runs.push_back(PreviewSpan{std::string(segment.substr(0, lead)), colour});
  if (lead < segment.size()) runs.push_back(PreviewSpan{std::string(segment.substr(lead)), colour});
}

std::string run_colour(std::string_view code, const TextColorHexMap* colours) {
  // "!" gives white before the map is consulted, so an entry in the map cannot change it; for
  // other codes the map takes precedence over the built-in table.
  if (code == "!") return "#FFFFFF";
  if (colours) {
    if (auto it = colours->find(std::string(code)); it != colours->end()) return it->second;
  }
  return std::string(loc_color_hex(code));
}

}  // namespace

std::string expand_loc_variables(std::string_view text, const LocalisationMap& map, std::uint32_t depth) {
  Expansion e{map, {}, 0};
  std::string out;
  expand_into(out, text, depth, e);
  return out;
}

std::string_view loc_color_hex(std::string_view code) {
  static constexpr std::array<std::pair<char, std::string_view>, 21> kColours = {{
      {'0', "#CB00CB"}, {'1', "#8078D3"}, {'2', "#5170F3"}, {'3', "#518FDC"}, {'4', "#5ABEE7"},
      {'5', "#3FB5C2"}, {'6', "#77CCBA"}, {'7', "#99D199"}, {'8', "#CCA333"}, {'9', "#FCA97D"},
      {'B', "#0000FF"}, {'C', "#23CEFF"}, {'G', "#009F03"}, {'H', "#FFBD00"}, {'L', "#C3B091"},
      {'O', "#FF7019"}, {'R', "#FF3232"}, {'Y', "#FFBD00"}, {'b', "#000000"}, {'g', "#B0B0B0"},
      {'t', "#FF4C4D"},
  }};
  // Codes are case-sensitive: "B" and "b" have different colours.
  if (code.size() == 1)
    for (const auto& [c, hex] : kColours)
      if (c == code[0]) return hex;
  return "#FFFFFF";
}

std::vector<PreviewSpan> loc_preview_spans(std::string_view raw, const LocalisationMap* map,
                                           const TextColorHexMap* colours) {
  // Expansion comes first so that escapes, commands and colour codes inside the inserted texts are
  // handled as well.
  std::string text = map ? expand_loc_variables(raw, *map, 0) : std::string(raw);
  // The longer escape goes first; replacing "\n" on its own would leave a literal "\r" in the
  // text.
  text = replace_all(text, "\\r\\n", "\n");
  text = replace_all(text, "\\n", "\n");
  text = replace_all(text, "\\\"", "\"");
  // Done after expansion, so a dollar sign produced here cannot open a reference.
  text = replace_all(text, "$$", "$");
  text = replace_matches(text, find_bracket_command, bracket_label);
  text = replace_matches(text, find_flag, [](std::string_view t, const PatternMatch& m) {
    return "**[Flag: " + std::string(m.group(t)) + "]**";
  });
  text = replace_matches(text, find_icon, [](std::string_view t, const PatternMatch& m) {
    return "**[Icon: " + std::string(m.group(t)) + "]**";
  });

  std::vector<PreviewSpan> runs;
  std::string colour = "#FFFFFF";
  const std::string_view view = text;
  std::size_t scan = 0;
  // A colour holds until the next code: "§YHi§! there" gives "Hi" in the colour of Y and " there"
  // in white.
  for (auto m = find_colour_code(view, 0); m; m = find_colour_code(view, m->end)) {
    if (m->start > scan) push_segment(runs, view.substr(scan, m->start - scan), colour);
    colour = run_colour(m->group(view), colours);
    scan = m->end;
  }
  // The text after the last code is added whole, without the split of push_segment; a value
  // without codes is therefore a single white run.
  if (scan < view.size()) runs.push_back(PreviewSpan{std::string(view.substr(scan)), colour});
  return runs;
}

std::string render_loc_preview(std::string_view raw, const LocalisationMap* map, const TextColorHexMap* colours) {
  std::vector<PreviewSpan> runs = loc_preview_spans(raw, map, colours);
  // Happens for an empty value and for one made only of colour codes, such as "§Y§!".
  if (runs.empty()) return {};
  return render_preview_image(std::move(runs));
}

}  // namespace qmk
