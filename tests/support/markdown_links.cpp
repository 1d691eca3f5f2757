/*
 * Collects the inline links of a Markdown text in one left-to-right scan. At an unescaped "[",
 * closing_bracket finds the matching "]" and link_tail parses what follows the "(". A success
 * moves the scan past the whole link; a failure moves it one character, so links further inside
 * stay reachable.
 */
#include "support/markdown_links.h"

#include <optional>

namespace qmk::test {
namespace {

// Together the four ranges cover ASCII punctuation, the characters a backslash can escape in
// Markdown.
bool is_punctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`') || (c >= '{' && c <= '~');
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The backslash is dropped only before punctuation: \* becomes *, while \d stays \d.
    if (text[i] == '\\' && i + 1 < text.size() && is_punctuation(text[i + 1])) ++i;
    out += text[i];
  }
  return out;
}

// The position of the "]" that closes the "[" at `open`, brackets nesting and
// escapes skipped.
std::optional<std::size_t> closing_bracket(std::string_view s, std::size_t open) {
  int depth = 0;
  for (std::size_t i = open; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
    } else if (s[i] == '[') {
      ++depth;
    } else if (s[i] == ']' && --depth == 0) {
      return i;
    }
  }
  return std::nullopt;
}

void skip_blanks(std::string_view s, std::size_t& i) {
  while (i < s.size() && is_blank(s[i])) ++i;
}

// The destination and title after "(" at `i`, up to and past the ")"; none
// when they do not form a link.
std::optional<std::string> link_tail(std::string_view s, std::size_t& i) {
  skip_blanks(s, i);
  std::string_view raw;
  if (i < s.size() && s[i] == '<') {
    const std::size_t start = ++i;
    while (i < s.size() && s[i] != '>') {
      if (s[i] == '<' || s[i] == '\n') return std::nullopt;
      // An escape at the end may step past the text, which the size check after the loop turns
      // into no link.
      i += s[i] == '\\' ? 2 : 1;
    }
    if (i >= s.size()) return std::nullopt;
    raw = s.substr(start, i++ - start);
  } else {
    const std::size_t start = i;
    int parens = 0;
    while (i < s.size() && !is_blank(s[i]) && static_cast<unsigned char>(s[i]) >= 0x20) {
      if (s[i] == '\\') {
        ++i;
      } else if (s[i] == '(') {
        ++parens;
      } else if (s[i] == ')') {
        // An unmatched ")" ends the link itself: "a(b)c)" gives the destination a(b)c.
        if (parens == 0) break;
        --parens;
      }
      ++i;
    }
    if (parens != 0) return std::nullopt;
    raw = s.substr(start, i - start);
  }
  skip_blanks(s, i);
  if (i < s.size() && (s[i] == '"' || s[i] == '\'' || s[i] == '(')) {
    const char close = s[i] == '(' ? ')' : s[i];
    for (++i; i < s.size() && s[i] != close; ++i)
      if (s[i] == '\\') ++i;
    if (i >= s.size()) return std::nullopt;
    ++i;
    skip_blanks(s, i);
  }
  if (i >= s.size() || s[i] != ')') return std::nullopt;
  ++i;
  return unescape(raw);
}

}  // namespace

std::vector<MarkdownLink> markdown_links(std::string_view markdown) {
  std::vector<MarkdownLink> out;
  std::size_t i = 0;
  while (i < markdown.size()) {
    if (markdown[i] == '\\') {
      i += 2;
      continue;
    }
    if (markdown[i] != '[') {
      ++i;
      continue;
    }
    const auto close = closing_bracket(markdown, i);
    // In "[a [b](c)" the first bracket never closes, so the scan steps on and finds the link b.
    if (!close || *close + 1 >= markdown.size() || markdown[*close + 1] != '(') {
      ++i;
      continue;
    }
    std::size_t at = *close + 2;
    if (auto destination = link_tail(markdown, at)) {
      out.push_back({unescape(markdown.substr(i + 1, *close - i - 1)), std::move(*destination)});
      // Links within the link text are not listed separately: "[![x](a)](b)" gives one entry, with
      // destination b.
      i = at;
    } else {
      ++i;
    }
  }
  return out;
}

}  // namespace qmk::test
