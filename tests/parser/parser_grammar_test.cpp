#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "parser/parser.h"
#include "parser_dump.h"

namespace qmk {
namespace {

using test::codes;
using test::dump;

TEST(ParserGrammar, TreeShapes) {
  struct Case {
    std::string text, tree, errors;
  };
  const Case cases[] = {
      {"", "", ""},
      {" \r\n\t ", "", ""},
      {"a = b", "a=b", ""},
      {"a=b", "a=b", ""},
      {"a\n=\nb", "a=b", ""},
      {"a <= 5 b >= 6 c != 7 d < 8 e > 9", "a<=N5 b>=N6 c!=N7 d<N8 e>N9", ""},
      {"a b", "a b", ""},
      {"color = rgb { 255 0 0 }", "color=rgb{N255 N0 N0}", ""},
      {"color = rgb # c\n{ 255 0 0 }", "color=rgb{N255 N0 N0}", ""},
      {"x = yes y = no z = yesno w = Yes", "x=YES y=NO z=yesno w=Yes", ""},
      {"x = no { a = 1 }", "x=NO {a=N1}", ""},
      {"x = yes", "x=YES", ""},
      {"x = \"a\\\"b\"", "x=\"a\"b\"", ""},
      {"x = \"a\\nb\"", "x=\"anb\"", ""},
      {"x = \"multi\nline\"", "x=\"multi\nline\"", ""},
      {"x = 5%", "x=5%", ""},
      {"x = +5%", "x=N5 %", ""},
      {"x = +5 y = +.5 z = +5.", "x=N5 y=N0.5 z=N5", "QMK6004"},  // the dot after "+" is reported
      {"x = 1e3", "x=N1000", ""},
      {"x = -inf y = 1e400 z = -5 w = 1.25", "x=-inf y=1e400 z=N-5 w=N1.25", ""},
      {"x = 1.2.3 y = 0x10 z = 10k", "x=1.2.3 y=0x10 z=10k", ""},
      {"\"my key\" = 1", "\"my key\"=N1", ""},
      {"a = b = c", "a=c", "QMK6003"},
      {"a = b = { x }", "a={x}", "QMK6003"},
      {"{ a = 1 # note\n b = 2 }", "{a=N1 # note b=N2}", ""},
      {"x = { a = 1, b = 2 }", "x={a=N1 b=N2}", ""},
      {"x = {1,2,3}", "x={N1 N2 N3}", ""},
      {"foo = { bar { x = 1 } }", "foo={bar{x=N1}}", ""},
      {"x = \xE2\x80\x9Chello\xE2\x80\x9D", "x=\xE2\x80\x9Chello\xE2\x80\x9D", ""},
      {"\xC3\xA9t\xC3\xA9 = \xD9\xA3", "\xC3\xA9t\xC3\xA9=\xD9\xA3", ""},
      {"# only a comment", "# only a comment", ""},
      {"a = { } # c\r\nb = 1", "a={} # c b=N1", ""},
      {"x = { a = 1", "x={a=N1}", "QMK6000"},
      {"x = { a = 1 # tail", "x={a=N1 # tail}", "QMK6000"},  // comments are items
      {"a = {", "a={}", "QMK6000"},
      {"a = 1, b = 2", "a=N1", "near"},
      // A comma the block cannot read is reported; the block keeps what it read.
      {"x = { a = 1, }", "x={a=N1}", "near"},
      {"x = { a = 1 , b = 2 }", "x={a=N1}", "near"},
      {"a =< 5", "a", "near"},
      {"a = ", "a", "near"},
      {"x = \"open", "x", "near"},
      {"a = 1\n}\nb = 2", "a=N1 b=N2", "QMK6001"},
      {"} {", "{}", "QMK6001"},
  };
  for (const auto& c : cases) {
    const ParsedFile f = parse_script(c.text);
    EXPECT_EQ(dump(f), c.tree) << c.text;
    EXPECT_EQ(codes(f), c.errors) << c.text;
  }
}

// Texts the grammar reads whole while the raw-text passes still report, and look-alikes they do not.
TEST(ParserGrammar, RawFindingsInTextsReadWhole) {
  struct Case {
    std::string text, tree, errors;
  };
  const Case cases[] = {
      {"a = b\"x\" = c", "a=b \"x\"=c", "QMK6003"},  // the raw value runs on past the word
      {"a = yes\"x\" = c", "a=YES \"x\"=c", "QMK6003"},
      {"a = \"x\" = c", "a=c", "QMK6003"},
      {"a = b # c\n= d", "a=d", "QMK6003"},
      {"a < b = c", "a<c", ""},  // only a plain "=" starts a repeated assignment
      {"x = { a = b,c = d }", "x={a=b c=d}", ""},
      {"x = .5 y = a.5", "x=.5 y=a.5", "QMK6004"},
      {"x = { y = .5 }", "x={y=.5}", "QMK6004"},
      {".5 = x", ".5=x", "QMK6004"},
      {"x = +.5", "x=N0.5", "QMK6004"},
      {"x = { a = { b = 1 }", "x={a={b=N1}}", "QMK6000"},
      {"x = \"{\" # {\ny = 1", "x=\"{\" # { y=N1", ""},
  };
  for (const auto& c : cases) {
    const ParsedFile f = parse_script(c.text);
    EXPECT_EQ(dump(f), c.tree) << c.text;
    EXPECT_EQ(codes(f), c.errors) << c.text;
  }
}

TEST(ParserGrammar, StatementRanges) {
  const ParsedFile f = parse_script("a <= 5\n  \"k\" = \"v w\"\nc = rgb { 1 }\n\xC3\xA9\x31 = x");
  ASSERT_EQ(f.items.size(), 4u);
  const auto* a = f.items[0].statement();
  EXPECT_EQ(a->op, Operator::Le);
  EXPECT_EQ(a->key_range(), (LineColRange{0, 0, 0, 1}));
  EXPECT_EQ(a->op_range(), (LineColRange{0, 2, 0, 4}));
  EXPECT_EQ(a->value_range, (LineColRange{0, 5, 0, 6}));
  const auto* k = f.items[1].statement();
  EXPECT_EQ(f.key(*k), "\"k\"");
  EXPECT_EQ(k->key_range(), (LineColRange{1, 2, 1, 5}));
  EXPECT_EQ(k->value_range, (LineColRange{1, 8, 1, 13}));
  const auto* c = f.items[2].statement();
  const auto* t = c->value.tagged_block();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->brace_range(c->value_range), (LineColRange{2, 8, 2, 13}));
  EXPECT_EQ(c->value_range, (LineColRange{2, 4, 2, 13}));
  EXPECT_EQ(f.items[3].statement()->key_range(), (LineColRange{3, 0, 3, 3}));
}

// A key's range: a quoted key may span lines; past 65,535 line feeds its end line is capped.
TEST(ParserGrammar, KeyRanges) {
  struct Case {
    const char* name;
    std::string text;
    LineColRange range;
  };
  const std::string lines_before(70000, '\n');
  const auto quoted_over = [](std::size_t feeds) { return "\"a" + std::string(feeds, '\n') + "bc\" = 1"; };
  const Case cases[] = {
      {"plain", "abc = 1", {0, 0, 0, 3}},
      {"quoted", "  \"k\" = 1", {0, 2, 0, 5}},
      {"quoted over two lines", "\"a\nbc\" = 1", {0, 0, 1, 3}},
      {"after many lines", lines_before + "\tkey = 1", {70000, 1, 70000, 4}},
      {"quoted over many lines", lines_before + quoted_over(65535), {70000, 0, 70000 + 65535, 3}},
      {"quoted over too many lines", quoted_over(65536), {0, 0, 65535, 3}},
      {"quoted over far too many lines", quoted_over(200000), {0, 0, 65535, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedFile f = parse_script(c.text);
    ASSERT_EQ(f.items.size(), 1u);
    const auto* s = f.items[0].statement();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->key_range(), c.range);
    EXPECT_EQ(f.items[0].range().start_line, c.range.start_line);
  }
}

// Long runs of items move between chunks as they grow; how long a run gets is guessed from the
// text read so far, and a wrong guess must lose no item and no quoted text.
TEST(ParserGrammar, LongRunsKeepEveryItem) {
  const auto items = [](std::size_t count, std::size_t from) {
    std::string out;
    for (std::size_t i = from; i < from + count; ++i)
      out += "k" + std::to_string(i) + " = \"a long quoted text, kept on the heap " + std::to_string(i) + "\"\n";
    return out;
  };
  const std::string padding = "# " + std::string(200000, 'p') + "\n";
  struct Case {
    const char* name;
    std::string text;
    std::size_t top_items;  // top-level items; the rest sit in the first item's block
    std::size_t first;      // number in the first item's key
    std::size_t nested;
  };
  const Case cases[] = {
      {"evenly spread", items(20000, 0), 20000, 0, 0},
      {"all at the end", padding + items(20000, 0), 20001, 0, 0},
      {"all at the start", items(20000, 0) + padding, 20001, 0, 0},
      {"a block over the whole text", "x = {\n" + items(20000, 0) + "}\n", 1, 0, 20000},
      {"a block at the end", padding + "x = {\n" + items(20000, 0) + "}\n", 2, 0, 20000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ParsedFile f = parse_script(c.text);
    EXPECT_TRUE(f.errors.empty());
    ASSERT_EQ(f.items.size(), c.top_items);
    const NodeList* run = &f.items;
    if (c.nested != 0) {
      const auto* block = f.items[f.items.size() - 1].statement();
      ASSERT_NE(block, nullptr);
      run = block->value.children();
      ASSERT_NE(run, nullptr);
      ASSERT_EQ(run->size(), c.nested);
    }
    std::size_t next = c.first;
    for (const AstNode& node : *run) {
      const auto* s = node.statement();
      if (s == nullptr) continue;  // the padding comment
      const std::string n = std::to_string(next++);
      ASSERT_EQ(f.key(*s), "k" + n);
      const auto* q = s->value.quoted();
      ASSERT_NE(q, nullptr);
      ASSERT_EQ(q->text, "a long quoted text, kept on the heap " + n);
    }
    EXPECT_EQ(next, c.first + (c.nested != 0 ? c.nested : 20000));
  }
}

// Words are scanned several bytes at a time: a word of any length ends at the first byte that is
// no word byte, wherever it falls, and a non-ASCII word character carries it on.
TEST(ParserGrammar, WordsEndAtAnyLength) {
  const std::string word_bytes = "$%'*-./0123456789:?@[]^_|AZaz";
  // ASCII bytes that end a word; "{" would open a tagged block and "=" assign again.
  std::string stops;
  for (int b = 1; b < 128; ++b)
    if (b != '{' && b != '=' && word_bytes.find(static_cast<char>(b)) == std::string::npos && !std::isalpha(b))
      stops += static_cast<char>(b);
  const std::string tails[] = {"", "\xC3\xA9", "\xC3\xA9" "ab"};  // "é", a word character
  const std::string padding = "\nz = 1 # after the word, so that wide reads fit in the text\n";
  for (std::size_t len = 1; len <= 40; ++len) {
    std::string w = "w";
    for (std::size_t i = 1; i < len; ++i) w += word_bytes[(i * 7) % word_bytes.size()];
    for (const std::string& tail : tails) {
      for (std::size_t k = 0; k <= stops.size(); ++k) {
        // Each ASCII stop byte, then a non-ASCII character that is no word character ("«").
        const std::string stop = k < stops.size() ? std::string(1, stops[k]) : std::string("\xC2\xAB");
        const std::string value = w + tail;
        const std::string text = "k = " + value + stop + padding;
        SCOPED_TRACE(text);
        const ParsedFile f = parse_script(text);
        ASSERT_FALSE(f.items.empty());
        const auto* s = f.items[0].statement();
        ASSERT_NE(s, nullptr);
        const auto* scalar = s->value.scalar();
        ASSERT_NE(scalar, nullptr);
        EXPECT_EQ(text.substr(scalar->start, scalar->end - scalar->start), value);
      }
    }
  }
}

// The operator's range follows from where it starts and its token's length.
TEST(ParserGrammar, OperatorRanges) {
  struct Case {
    std::string text;
    Operator op;
    LineColRange range;
  };
  const Case cases[] = {
      {"a = 1", Operator::Eq, {0, 2, 0, 3}},
      {"a < 1", Operator::Lt, {0, 2, 0, 3}},
      {"a > 1", Operator::Gt, {0, 2, 0, 3}},
      {"a != 1", Operator::Ne, {0, 2, 0, 4}},
      {"a <= 1", Operator::Le, {0, 2, 0, 4}},
      {"a >= 1", Operator::Ge, {0, 2, 0, 4}},
      {"a=1", Operator::Eq, {0, 1, 0, 2}},
      {"\ta # note\n\t\t>= 1", Operator::Ge, {1, 2, 1, 4}},
      {"\"k\" != x", Operator::Ne, {0, 4, 0, 6}},
      {"a = b = c", Operator::Eq, {0, 2, 0, 3}},  // a repeated assignment keeps the first operator
      {"\xC3\xA9 <= 1", Operator::Le, {0, 3, 0, 5}},  // byte columns
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const ParsedFile f = parse_script(c.text);
    ASSERT_FALSE(f.items.empty());
    const auto* s = f.items[0].statement();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->op, c.op);
    EXPECT_EQ(s->op_range(), c.range);
    EXPECT_EQ(s->op_range().end_col - s->op_range().start_col, operator_text(c.op).size());
  }
}

TEST(ParserGrammar, BlockRanges) {
  struct Case {
    std::string text;
    LineColRange range;
  };
  const Case cases[] = {
      {"x = { a = 1 }", {0, 4, 0, 13}},
      {"x = {\n  a = 1\n}", {0, 4, 2, 1}},
      {"x = { a = 1", {0, 4, 0, 12}},     // closed by the end: one column after the last item
      {"x = { a = 1\n  ", {0, 4, 0, 12}},
      {"x = {", {0, 4, 0, 6}},
  };
  for (const auto& c : cases) {
    const ParsedFile f = parse_script(c.text);
    ASSERT_EQ(f.items.size(), 1u) << c.text;
    EXPECT_EQ(f.items[0].statement()->value_range, c.range) << c.text;
  }
}

TEST(ParserGrammar, CommentItems) {
  const ParsedFile f = parse_script("a = 1 # note\r\n#x");
  ASSERT_EQ(f.items.size(), 3u);
  const auto* c = f.items[1].comment();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(f.text_view().substr(c->text_start, c->text_end - c->text_start), " note");
  EXPECT_EQ(c->range, (LineColRange{0, 6, 0, 12}));
  EXPECT_EQ(f.items[2].comment()->range, (LineColRange{1, 0, 1, 2}));
}

TEST(ParserGrammar, BacktrackingStaysLinear) {
  // Each level fails and is retried as a bare block; without memoising failed blocks this
  // takes 2^depth steps.
  std::string text;
  for (int i = 0; i < 200; ++i) text += "a { ";
  text += "!";
  const ParsedFile f = parse_script(text);
  EXPECT_FALSE(f.errors.empty());
}

}  // namespace
}  // namespace qmk
