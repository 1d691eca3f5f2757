#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace qmk {

// One match of a localisation text pattern: the whole match [start, end) and
// its captured part [group_start, group_end), byte offsets into the text.
struct PatternMatch {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t group_start = 0;
  std::size_t group_end = 0;

  std::string_view group(std::string_view text) const { return text.substr(group_start, group_end - group_start); }
};

// Each finds the leftmost match that starts at or after `from`.
// "$key$": one or more bytes other than "$" between two dollar signs.
std::optional<PatternMatch> find_variable_reference(std::string_view text, std::size_t from);
// "[...]": one or more bytes other than "]" between the brackets.
std::optional<PatternMatch> find_bracket_command(std::string_view text, std::size_t from);
// "@" and three ASCII letters or digits; the group is the three.
std::optional<PatternMatch> find_flag(std::string_view text, std::size_t from);
// "£name" with an optional "|digits" frame; the group is the name (ASCII letters, digits, "_").
std::optional<PatternMatch> find_icon(std::string_view text, std::size_t from);
// "§" and one ASCII letter, digit or "!"; the group is that code.
std::optional<PatternMatch> find_colour_code(std::string_view text, std::size_t from);

using PatternFinder = std::optional<PatternMatch> (*)(std::string_view, std::size_t);

// The match of `find` whose whole extent holds byte `column`, matches taken
// left to right without overlap.
std::optional<PatternMatch> match_holding(std::string_view text, PatternFinder find, std::size_t column);

// One left-to-right pass replacing every match by `replace(text, match)`;
// what is inserted is not searched again.
template <class Replace>
std::string replace_matches(std::string_view text, PatternFinder find, Replace&& replace) {
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (auto m = find(text, 0); m; m = find(text, m->end)) {
    out.append(text.substr(copied, m->start - copied));
    out += replace(text, *m);
    copied = m->end;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace qmk
