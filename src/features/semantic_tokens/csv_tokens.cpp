/*
 * Colours a ";"-separated table line by line. Blank lines and lines without a ";" give nothing, a
 * "#" line becomes one comment, and other lines are split into fields coloured by column. The
 * number of separators picks the column set for each line anew, and a header line overrides it.
 * LineUnits turns the byte offsets into UTF-16 columns, and the raw tokens of the whole text are
 * encoded together at the end.
 */
#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "features/semantic_tokens/line_units.h"
#include "features/semantic_tokens/text_tokens.h"
#include "utils/ascii_case.h"
#include "utils/unicode.h"

namespace qmk {
namespace {

constexpr std::size_t npos = std::string_view::npos;

// Column colours of a province table (fewer than 9 separators) and of an
// adjacency table (9 or more); fields past the last get "string".
constexpr std::array<TokenType, 9> kProvinceColumns = {
    TokenType::Number,  TokenType::Number, TokenType::Number, TokenType::Number, TokenType::Keyword,
    TokenType::Keyword, TokenType::Type,   TokenType::Number, TokenType::String};
constexpr std::array<TokenType, 9> kAdjacencyColumns = {
    TokenType::Number, TokenType::Number, TokenType::Keyword, TokenType::Number, TokenType::Number,
    TokenType::Number, TokenType::Number, TokenType::Number,  TokenType::String};

bool is_header(std::string_view first_field) {
  const std::string_view trimmed = trim_white_space(first_field);
  return equals_ignore_ascii_case(trimmed, "from") || equals_ignore_ascii_case(trimmed, "province");
}

void line_tokens(std::uint32_t n, std::string_view line, std::uint32_t base, std::vector<RawSemanticToken>& tokens) {
  const std::size_t lead = first_non_space(line);
  if (lead == line.size()) return;
  const LineUnits units(line, base);
  if (line[lead] == '#') {
    units.push(tokens, n, lead, line.size(), TokenType::Comment);
    return;
  }
  // Seven separators pick the province colours. Nine pick the adjacency colours, and the tenth
  // field then lies past the last column and gets String.
  const auto separators = static_cast<std::size_t>(std::count(line.begin(), line.end(), ';'));
  if (separators == 0) return;
  const bool header = is_header(line.substr(0, line.find(';')));
  const auto& columns = separators >= 9 ? kAdjacencyColumns : kProvinceColumns;
  std::size_t from = 0;
  // With "<=" a line that ends in ";" still passes through its empty last field; `from` then
  // becomes size + 1 and the loop ends.
  for (std::size_t index = 0; from <= line.size(); ++index) {
    std::size_t to = line.find(';', from);
    if (to == npos) to = line.size();
    const std::string_view field = line.substr(from, to - from);
    const std::string_view trimmed = trim_white_space(field);
    if (!trimmed.empty()) {
      // The token leaves out the white space around a field: in "7; 12 ;" the second field begins
      // at byte 2 and its token covers bytes 3 to 5, the end excluded.
      const std::size_t start = from + first_non_space(field);
      const TokenType type = header ? TokenType::Keyword : index < columns.size() ? columns[index] : TokenType::String;
      units.push(tokens, n, start, start + trimmed.size(), type);
    }
    from = to + 1;
  }
}

}  // namespace

// Empty when no line gave a token, which differs from a result that holds none.
std::optional<SemanticTokens> csv_semantic_tokens(std::string_view text) {
  std::vector<RawSemanticToken> tokens;
  for_each_protocol_line(text, [&](std::uint32_t n, std::string_view line, std::uint32_t base) {
    line_tokens(n, line, base, tokens);
  });
  if (tokens.empty()) return std::nullopt;
  return encode_semantic_tokens(std::move(tokens));
}

}  // namespace qmk
