/*
 * Colours localisation text line by line, without a parse. A line is a comment, a language header,
 * or an entry of key, colon, optional number and quoted text; a line without a colon gives
 * nothing. Inside the quotes, separate scans find colour codes, bracketed calls, "$" names and
 * escapes, and the stretches between them are filled with String tokens. All offsets are bytes of
 * the line until LineUnits converts them, and the tokens are encoded together at the end.
 */
#include <algorithm>
#include <string_view>
#include <vector>

#include "features/semantic_tokens/line_units.h"
#include "features/semantic_tokens/text_tokens.h"
#include "parser/loc_parser.h"

namespace qmk {
namespace {

// A coloured piece of a quoted localisation text, in bytes of that text.
struct LocTextSpan {
  std::size_t start = 0;
  std::size_t end = 0;
  TokenType type = TokenType::String;
};

constexpr std::size_t npos = std::string_view::npos;

// Only ASCII counts: the bytes of a multi-byte character give false whatever the locale.
bool is_ascii_alnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Opening mark, inner text, closing mark for each pair of `open` ... `close`.
void marked_spans(std::string_view text, char open, char close, TokenType inner, std::vector<LocTextSpan>& spans) {
  std::size_t from = 0;
  while (true) {
    const std::size_t a = text.find(open, from);
    if (a == npos) return;
    const std::size_t b = text.find(close, a + 1);
    if (b == npos) {
      // An opening mark without a closing one gives no span, and its text stays plain.
      from = a + 1;
      continue;
    }
    spans.push_back({a, a + 1, TokenType::Operator});
    if (b > a + 1) spans.push_back({a + 1, b, inner});
    spans.push_back({b, b + 1, TokenType::Operator});
    from = b + 1;
  }
}

std::vector<LocTextSpan> text_spans(std::string_view text) {
  std::vector<LocTextSpan> spans;
  // "§" is two bytes in UTF-8, so a code such as "§Y" or "§!" spans three. A "§" before any other
  // character is left as text.
  for (std::size_t at = text.find("\xC2\xA7"); at != npos; at = text.find("\xC2\xA7", at + 2)) {
    if (at + 2 < text.size() && (text[at + 2] == '!' || is_ascii_alnum(text[at + 2])))
      spans.push_back({at, at + 3, TokenType::Operator});
  }
  marked_spans(text, '[', ']', TokenType::Function, spans);
  marked_spans(text, '$', '$', TokenType::Variable, spans);
  for (std::size_t at = text.find('\\'); at != npos;) {
    if (at + 1 < text.size() && (text[at + 1] == 'n' || text[at + 1] == '"')) {
      spans.push_back({at, at + 2, TokenType::EscapeCharacter});
      at = text.find('\\', at + 2);
    } else {
      at = text.find('\\', at + 1);
    }
  }
  // The scans ran one after another, so their spans are not yet in text order, which the caller's
  // cursor relies on. On equal starts the earlier scan's span stays first.
  std::stable_sort(spans.begin(), spans.end(),
                   [](const LocTextSpan& a, const LocTextSpan& b) { return a.start < b.start; });
  return spans;
}

bool is_header(std::string_view trimmed) {
  return std::any_of(LANGUAGE_HEADERS.begin(), LANGUAGE_HEADERS.end(),
                     [&](std::string_view name) { return trimmed.starts_with(name); });
}

// The quoted text of an entry line from its opening quote `q`.
void quoted_tokens(std::string_view line, std::size_t q, const LineUnits& units, std::uint32_t n,
                   std::vector<RawSemanticToken>& tokens) {
  units.push(tokens, n, q, q + 1, TokenType::String);
  std::size_t close = npos;
  for (std::size_t i = q + 1; i < line.size(); ++i) {
    // A quote after a backslash belongs to the text; the first other quote closes it.
    if (line[i] == '"' && (i == q + 1 || line[i - 1] != '\\')) {
      close = i;
      break;
    }
  }
  if (close == npos) {
    units.push(tokens, n, q, line.size(), TokenType::String);
    return;
  }
  // Spans count from the byte after the opening quote, so `base` is added back. For the text "Hi
  // §Yyou§!" the spans are 3 to 6 and 9 to 12, and the loop gives String 0 to 3, the code, String
  // 6 to 9, and the second code. The cursor then equals the size, and no tail is added.
  const std::size_t base = q + 1;
  const std::string_view text = line.substr(base, close - base);
  std::size_t cursor = 0;
  for (const LocTextSpan& span : text_spans(text)) {
    if (span.start > cursor) units.push(tokens, n, base + cursor, base + span.start, TokenType::String);
    units.push(tokens, n, base + span.start, base + span.end, span.type);
    cursor = span.end;
  }
  if (cursor < text.size()) units.push(tokens, n, base + cursor, close, TokenType::String);
  units.push(tokens, n, close, close + 1, TokenType::String);
}

void line_tokens(std::uint32_t n, std::string_view line, std::uint32_t base, std::vector<RawSemanticToken>& tokens) {
  const std::size_t lead = first_non_space(line);
  if (lead == line.size()) return;
  const std::string_view trimmed = line.substr(lead);
  const LineUnits units(line, base);
  if (trimmed.front() == '#') {
    units.push(tokens, n, lead, line.size(), TokenType::Comment);
    return;
  }
  const std::size_t colon = line.find(':');
  if (colon == npos) return;
  // Tested before the entry form, since a header such as "l_english:" would otherwise be coloured
  // as a key.
  if (is_header(trimmed)) {
    units.push(tokens, n, lead, colon, TokenType::Keyword);
    units.push(tokens, n, colon, colon + 1, TokenType::Operator);
    return;
  }
  if (lead < colon) units.push(tokens, n, lead, colon, TokenType::Type);
  units.push(tokens, n, colon, colon + 1, TokenType::Operator);
  std::size_t rest = colon + 1;
  while (rest < line.size() && line[rest] >= '0' && line[rest] <= '9') ++rest;
  // The number directly after the colon is optional: KEY:0 "text" has one, KEY: "text" does not.
  if (rest > colon + 1) units.push(tokens, n, colon + 1, rest, TokenType::Number);
  const std::size_t quote = line.find('"', rest);
  const std::size_t second = line.find(':', rest);
  // A further colon counts only before the quote. Without a quote, `quote` is npos, the largest
  // value, so the comparison still holds.
  if (second != npos && second < quote) units.push(tokens, n, second, second + 1, TokenType::Operator);
  if (quote == npos) return;
  quoted_tokens(line, quote, units, n, tokens);
}

}  // namespace

SemanticTokens loc_semantic_tokens(std::string_view text) {
  std::vector<RawSemanticToken> tokens;
  for_each_protocol_line(text, [&](std::uint32_t n, std::string_view line, std::uint32_t base) {
    line_tokens(n, line, base, tokens);
  });
  return encode_semantic_tokens(std::move(tokens));
}

}  // namespace qmk
