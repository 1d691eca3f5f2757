/*
 * Checks the number stream that carries semantic tokens: encoding raw tokens, cutting out a range
 * of lines and writing the JSON answer. A raw token is line, start, length and type, and it
 * becomes five numbers: line delta, start delta, length, type and a final 0. Each token is stored
 * relative to the one before it, so order matters and a cut has to be encoded anew.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "features/semantic_tokens/token_encoding.h"

namespace qmk {
namespace {

using Data = std::vector<std::uint32_t>;

TEST(SemanticTokenEncoding, SortsStablyAndWritesDeltas) {
  // A start counts from the previous token only on the same line. {1, 2, 3, 0} followed by {1, 7,
  // 1, 4} gives line delta 0 and start delta 7 - 2 = 5, while a token on a new line keeps its own
  // column.
  const struct Case {
    const char* name;
    std::vector<RawSemanticToken> raw;
    Data data;
  } cases[] = {
      {"empty", {}, {}},
      {"first token keeps its absolute place, next line restarts the column",
       {{0, 4, 3, 1}, {2, 1, 5, 2}},
       {0, 4, 3, 1, 0, 2, 1, 5, 2, 0}},
      {"same line counts from the previous start", {{1, 2, 3, 0}, {1, 7, 1, 4}}, {1, 2, 3, 0, 0, 0, 5, 1, 4, 0}},
      {"out of order input is put in line and column order",
       {{3, 0, 1, 5}, {0, 9, 2, 2}, {0, 1, 2, 3}},
       {0, 1, 2, 3, 0, 0, 8, 2, 2, 0, 3, 0, 1, 5, 0}},
      {"equal positions keep the append order", {{0, 3, 1, 2}, {0, 3, 9, 2}, {0, 3, 2, 4}},
       {0, 3, 1, 2, 0, 0, 0, 9, 2, 0, 0, 0, 2, 4, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encode_semantic_tokens(c.raw).data, c.data) << c.name;
    // Decoding gives the sorted tokens back.
    EXPECT_EQ(decode_semantic_tokens(encode_semantic_tokens(c.raw)).size(), c.raw.size()) << c.name;
  }
}

TEST(SemanticTokenEncoding, RangeKeepsWholeLinesAndReencodes) {
  const SemanticTokens all = encode_semantic_tokens({{0, 4, 1, 0}, {2, 1, 2, 1}, {2, 6, 1, 2}, {3, 0, 4, 3}, {7, 2, 1, 4}});
  const struct Case {
    std::uint32_t first;
    std::uint32_t last;
    Data data;
  } cases[] = {
      {0, 100, all.data},
      {2, 2, {2, 1, 2, 1, 0, 0, 5, 1, 2, 0}},
      {2, 3, {2, 1, 2, 1, 0, 0, 5, 1, 2, 0, 1, 0, 4, 3, 0}},
      {3, 7, {3, 0, 4, 3, 0, 4, 2, 1, 4, 0}},
      {4, 6, {}},
      {8, 9, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(tokens_in_range(all, c.first, c.last).data, c.data) << c.first << "-" << c.last;
}

TEST(SemanticTokenEncoding, AnswerText) {
  const struct Case {
    Data data;
    std::string json;
  } cases[] = {
      {{}, R"({"data":[]})"},
      {{0, 4, 1, 0, 0}, R"({"data":[0,4,1,0,0]})"},
      {{4294967295u, 10, 123456, 7, 0}, R"({"data":[4294967295,10,123456,7,0]})"},
  };
  for (const Case& c : cases) EXPECT_EQ(semantic_tokens_json(SemanticTokens{c.data}), c.json);

  // Long answers of numbers of every width, written in several pieces.
  for (const std::size_t count : {372u, 373u, 5000u}) {
    Data data;
    std::string json = R"({"data":[)";
    for (std::size_t i = 0; i < count; ++i) {
      // Mixes one-digit and ten-digit numbers. Even the largest i, 4999, takes only 39587081 off
      // the maximum, so the long values keep ten digits.
      const std::uint32_t value = i % 3 == 0 ? static_cast<std::uint32_t>(i % 10) : 4294967295u - static_cast<std::uint32_t>(i * 7919);
      data.push_back(value);
      json += (i ? "," : "") + std::to_string(value);
    }
    json += "]}";
    EXPECT_EQ(semantic_tokens_json(SemanticTokens{data}), json) << count;
  }
}

}  // namespace
}  // namespace qmk
