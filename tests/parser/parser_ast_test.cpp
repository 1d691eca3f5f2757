/*
 * Checks the tree types below the grammar: reading values as text or numbers, turning spans into
 * line ranges, and destroying very deep trees. Most tests build nodes by hand, so a failure points
 * at the accessors and not at the parser. A scalar holds only offsets, which is why the accessors
 * also take the text it was cut from.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "parser/ast.h"
#include "parser/parser.h"

namespace qmk {
namespace {

AstValue scalar(std::uint32_t start, std::uint32_t end) { return AstValue{AstValue::Scalar{start, end}}; }
AstValue number(double v) { return AstValue{AstValue::Number{v}}; }

// Text is converted strictly: "2147483648" is one past the int32 range and gives no integer,
// though it still reads as a double, and "1.5" is not truncated.
TEST(ParserAst, ValueAccessorsOnScalars) {
  struct Case {
    std::string text;
    std::optional<std::int32_t> i32;
    std::optional<double> f64;
  };
  const Case cases[] = {
      {"+7", 7, 7.0},
      {"-0", 0, -0.0},
      {"+", std::nullopt, std::nullopt},
      {"-", std::nullopt, std::nullopt},
      {"2147483648", std::nullopt, 2147483648.0},
      {"-2147483648", -2147483647 - 1, -2147483648.0},
      {"1.5", std::nullopt, 1.5},
      {"Infinity", std::nullopt, std::numeric_limits<double>::infinity()},
      {"abc", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    const AstValue v = scalar(0, c.text.size());
    EXPECT_EQ(value_text(v, c.text), c.text);
    EXPECT_EQ(value_as_i32(v, c.text), c.i32) << c.text;
    EXPECT_EQ(value_as_f64(v, c.text), c.f64) << c.text;
  }
  // NaN is unequal to itself, so it cannot sit in the table above.
  EXPECT_TRUE(std::isnan(*value_as_f64(scalar(0, 3), "nan")));
}

TEST(ParserAst, ValueAccessorsOnOtherKinds) {
  struct Case {
    double n;
    std::int32_t i32;
  };
  // Numbers already parsed are converted leniently: the fraction is cut towards zero and values
  // out of range stop at the int32 limits, so 1e12 gives 2147483647.
  const Case cases[] = {{3.9, 3}, {-3.9, -3}, {1e12, 2147483647}, {-1e12, -2147483647 - 1}};
  for (const auto& c : cases) {
    EXPECT_EQ(value_as_i32(number(c.n), ""), c.i32);
    EXPECT_EQ(value_as_f64(number(c.n), ""), c.n);
    EXPECT_EQ(value_text(number(c.n), ""), std::nullopt);
  }
  // Quoted digits read as a double but not as an int32.
  const AstValue quoted{AstValue::Quoted{"5"}};
  EXPECT_EQ(value_text(quoted, ""), "5");
  EXPECT_EQ(value_as_i32(quoted, ""), std::nullopt);
  EXPECT_EQ(value_as_f64(quoted, ""), 5.0);
  const AstValue yes{AstValue::Bool{true}};
  EXPECT_EQ(value_as_f64(yes, ""), 1.0);
  EXPECT_EQ(value_as_f64(AstValue{AstValue::Bool{false}}, ""), 0.0);
  EXPECT_EQ(value_as_i32(yes, ""), std::nullopt);
  const AstValue block{AstValue::Block{}};
  EXPECT_EQ(value_as_f64(block, ""), std::nullopt);
  EXPECT_EQ(value_text(block, ""), std::nullopt);
}

TEST(ParserAst, BrokenSpansAreInvariantFailures) {
  EXPECT_THROW(value_text(scalar(0, 9), "abc"), std::logic_error);
  EXPECT_THROW(value_text(scalar(1, 2), "\xC3\xA9"), std::logic_error);  // inside a character
}

TEST(ParserAst, SpanRange) {
  struct Case {
    std::string text;
    Span span;
    LineColRange range;
  };
  const Case cases[] = {
      {"a\nb", {2, 1, 2}, {1, 0, 1, 1}},
      {"x\r\ny", {0, 4, 1}, {0, 0, 1, 1}},
      {"ab\ncd", {4, 0, 2}, {1, 1, 1, 1}},
      {"\xC3\xA9\x31", {0, 3, 1}, {0, 0, 0, 3}},
  };
  for (const auto& c : cases) EXPECT_EQ(span_range(c.text, c.span), c.range) << c.text;
}

TEST(ParserAst, QuotedKeySpanKeepsQuotes) {
  const ParsedFile f = parse_script("\"my key\" = 1");
  ASSERT_EQ(f.items.size(), 1u);
  EXPECT_EQ(f.key(*f.items[0].statement()), "\"my key\"");
}

TEST(ParserAst, CopiesAndDestroysDeepTrees) {
  // A hand-built tree far deeper than the parser allows: destruction must not recurse.
  auto make_block_node = [] {
    AstNode node;
    node.data.emplace<AstNode::BareValue>().value.data.emplace<AstValue::Block>();
    return node;
  };
  AstNode root = make_block_node();
  AstNode* cur = &root;
  for (int i = 0; i < 200000; ++i) {
    NodeList* kids = std::get_if<AstNode::BareValue>(&cur->data)->value.children();
    // The pointer stays valid because each list receives a single child and is never grown again.
    cur = &kids->emplace_back(make_block_node());
  }
  NodeList list;
  list.push_back(std::move(root));
  // The moved chain is freed here. One stack frame for each of the 200,000 levels could overflow
  // the stack, so reaching the next line is the check.
  list = NodeList();  // destroys the chain
  SUCCEED();
}

}  // namespace
}  // namespace qmk
