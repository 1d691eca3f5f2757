/*
 * Scans localisation text for variable references, bracket commands, flags, icons and colour
 * codes, and reports matches as byte offsets. The two delimited forms share one search; the others
 * test the bytes behind their marker and go on to the next marker when those do not fit. The
 * finders keep no state, so a caller walks a text by passing the end of one match as the start of
 * the next search, as match_holding does.
 */
#include "features/hover/loc_patterns.h"

namespace qmk {
namespace {

constexpr std::string_view kPound = "\xC2\xA3";    // £
constexpr std::string_view kSection = "\xC2\xA7";  // §

bool is_ascii_alnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// `open`, one or more bytes other than `close`, then `close`.
std::optional<PatternMatch> find_delimited(std::string_view text, std::size_t from, char open, char close) {
  // An empty pair is no match, but its second byte may still open one: in "$$a$" the start at 0 is
  // skipped and the match is [1, 4) with group [2, 3).
  for (std::size_t p = text.find(open, from); p != std::string_view::npos; p = text.find(open, p + 1)) {
    if (p + 1 >= text.size()) return std::nullopt;
    if (text[p + 1] == close) continue;
    const std::size_t q = text.find(close, p + 2);
    if (q == std::string_view::npos) return std::nullopt;  // no later start can close either
    return PatternMatch{p, q + 1, p + 1, q};
  }
  return std::nullopt;
}

}  // namespace

std::optional<PatternMatch> find_variable_reference(std::string_view text, std::size_t from) {
  return find_delimited(text, from, '$', '$');
}

std::optional<PatternMatch> find_bracket_command(std::string_view text, std::size_t from) {
  return find_delimited(text, from, '[', ']');
}

std::optional<PatternMatch> find_flag(std::string_view text, std::size_t from) {
  for (std::size_t p = text.find('@', from); p != std::string_view::npos; p = text.find('@', p + 1)) {
    if (p + 3 < text.size() && is_ascii_alnum(text[p + 1]) && is_ascii_alnum(text[p + 2]) &&
        is_ascii_alnum(text[p + 3]))
      return PatternMatch{p, p + 4, p + 1, p + 4};
  }
  return std::nullopt;
}

std::optional<PatternMatch> find_icon(std::string_view text, std::size_t from) {
  for (std::size_t p = text.find(kPound, from); p != std::string_view::npos; p = text.find(kPound, p + 1)) {
    const std::size_t name = p + kPound.size();
    std::size_t end = name;
    while (end < text.size() && (is_ascii_alnum(text[end]) || text[end] == '_')) ++end;
    if (end == name) continue;
    PatternMatch m{p, end, name, end};
    // The bar belongs to the match only with a digit behind it: "£oil|2" matches through the 2
    // while the group stays "oil", and "£oil|x" ends before the bar.
    if (end + 1 < text.size() && text[end] == '|' && is_digit(text[end + 1])) {
      std::size_t frame = end + 1;
      while (frame < text.size() && is_digit(text[frame])) ++frame;
      m.end = frame;
    }
    return m;
  }
  return std::nullopt;
}

std::optional<PatternMatch> find_colour_code(std::string_view text, std::size_t from) {
  for (std::size_t p = text.find(kSection, from); p != std::string_view::npos; p = text.find(kSection, p + 1)) {
    const std::size_t code = p + kSection.size();
    if (code < text.size() && (is_ascii_alnum(text[code]) || text[code] == '!'))
      return PatternMatch{p, code + 1, code, code + 1};
  }
  return std::nullopt;
}

std::optional<PatternMatch> match_holding(std::string_view text, PatternFinder find, std::size_t column) {
  // Stops as soon as a match starts past the column. The finders return no empty match, so
  // restarting at the end of one moves forward.
  for (auto m = find(text, 0); m && m->start <= column; m = find(text, m->end))
    if (column < m->end) return m;
  return std::nullopt;
}

}  // namespace qmk
