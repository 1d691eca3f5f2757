// Reading on after unreadable text, and agreement of the grammar with the raw-text passes.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "parser/parse_checks.h"
#include "parser/parser.h"
#include "parser/text_passes.h"
#include "parser_dump.h"
#include "parser_messages.h"

namespace qmk {
namespace {

using test::codes;
using test::dump;
using test::k6000;
using test::k6001;


std::string near(const std::string& snippet) { return "Parsing error near: '" + snippet + "'"; }

// A comment runs to the end of its line, a line feed or a carriage return alone, for the grammar
// as for the passes: what follows a lone carriage return is read.
TEST(ParserRecovery, CommentEndedByLoneCarriageReturn) {
  struct Case {
    std::string text, tree, errors;
  };
  const Case cases[] = {
      {"# c\r\"x\n\xC2\xA7\"", "# c \"x\n\xC2\xA7\"", ""},
      {"# c\r\"x\na = b = c\"", "# c \"x\na = b = c\"", ""},
      {"# c\r\"x\nx = .5\"", "# c \"x\nx = .5\"", ""},
      {"# c\r\"x\nx = {\"", "# c \"x\nx = {\"", ""},
      {"# c\r{\nx = 1", "# c {x=N1}", "QMK6000"},
      {"x = { # c\r}\n}", "x={# c}", "QMK6001"},
      // A carriage return before the line feed or the end is no part of the text.
      {"# c\r\nx = 1", "# c x=N1", ""},
      {"# c\r", "# c", ""},
      {"#\r\n", "#", ""},
  };
  for (const auto& c : cases) {
    const ParsedFile f = parse_script(c.text);
    EXPECT_EQ(dump(f), c.tree) << c.text;
    EXPECT_EQ(codes(f), c.errors) << c.text;
  }
}

// The shortcut that leaves out the raw-text passes never changes the findings.
TEST(ParserRecovery, PassesShortcutKeepsFindings) {
  const std::string texts[] = {
      "# c\r\"x\n\xC2\xA7\"",
      "a = b\"x\" = c",
      "a = { b = c }\r# x\r\"\n.5\"",
      "x = { a = 1",
      "k = \"a\\\"#\" # \"\n.5 = \xC2\xA7",
      "a = b # c\r= d\n",
      "x = rgb # c\r{ 1 }\n{ 2 }",
      "a = { x = b\xC2\xA7 }",
      "a = { x = 250\xC2\xA7 }",
  };
  for (const auto& t : texts) {
    const ParsedFile quick = parse_script(t);
    const ParsedFile full = parse_script_with_all_passes(t);
    EXPECT_EQ(quick.errors, full.errors) << t;
    EXPECT_EQ(quick.unclosed, full.unclosed) << t;
    EXPECT_EQ(dump(quick), dump(full)) << t;
  }
}

// An item that cannot be read inside a block is reported where reading stopped; the block reads
// on at the next line, or closes at a "}" on the dropped rest of the line.
TEST(ParserRecovery, UnreadableItemInsideBlock) {
  struct Case {
    std::string text, tree;
    std::vector<ParseError> errors;
  };
  const Case cases[] = {
      {"a = {\n\tb = {\n\t\tx = 1\xC2\xA4" "2\n\t}\n}\n", "a={b={x=N1}}",
       {{near("\xC2\xA4" "2"), {2, 7, 2, 10}}}},
      {"a = {\n\t\xE2\x80\x8Bx = 1\n\ty = 2\n}\n", "a={y=N2}", {{near("\xE2\x80\x8Bx = 1"), {1, 1, 1, 9}}}},
      // The "}" on the dropped rest of the line closes the block.
      {"a = { b = { x = 1\xC2\xA4" "2 } c = 3 }", "a={b={x=N1} c=N3}",
       {{near("\xC2\xA4" "2 } c = 3 }"), {0, 17, 0, 30}}}},
      // Braces opened on the dropped line are skipped with what they hold.
      {"a = {\n\tx = \xC2\xA4 {\n\t\ty = 1\n\t}\n\tz = 2\n}\n", "a={x z=N2}", {{near("= \xC2\xA4 {"), {1, 3, 1, 9}}}},
      {"a = {\n\tt = \"}\" \xC2\xA4 \"{\"\n\tz = 2\n}\n", "a={t=\"}\" z=N2}", {{near("\xC2\xA4 \"{\""), {1, 9, 1, 15}}}},
      // An unclosed quote runs to the end, which closes the block.
      {"a = { b = \"x\nc = 1\n", "a={b}", {{near("= \"x"), {0, 8, 0, 12}}, {k6000, {1, 0, 1, 1}}}},
      // Findings keep text order across top-level and nested failures.
      {"!\na = { x \xC2\xA4 }\n!\n", "a={x}",
       {{near("!"), {0, 0, 0, 1}}, {near("\xC2\xA4 }"), {1, 8, 1, 12}}, {near("!"), {2, 0, 2, 1}}}},
      // A brace that no block opened is still one.
      {"a = { x = 1\xC2\xA4" "2 }\n}\nb = 1", "a={x=N1} b=N1",
       {{near("\xC2\xA4" "2 }"), {0, 11, 0, 16}}, {k6001, {1, 0, 1, 1}}}},
      {"a = { b = 1, }", "a={b=N1}", {{near(", }"), {0, 11, 0, 14}}}},
      {"a = { b = 1,, c = 2 }", "a={b=N1}", {{near(", c = 2 }"), {0, 12, 0, 21}}}},
  };
  for (const auto& c : cases) {
    const ParsedFile f = parse_script(c.text);
    EXPECT_EQ(dump(f), c.tree) << c.text;
    EXPECT_EQ(f.errors, c.errors) << c.text;
  }
}

// A ";" or "`" right after an item and before the end of its line, a comment or a "}" (as in the
// game's interface files: format = left;) drops only itself; its finding says that the interface
// files' reader accepts it. Anywhere else it is an ordinary unreadable item.
TEST(ParserRecovery, StraySeparatorAfterItem) {
  struct Case {
    std::string text, tree;
    std::vector<ParseError> errors;
  };
  const Case cases[] = {
      {"a = {\n\tx = 1;\n\ty = 2\n}\n", "a={x=N1 y=N2}", {{near(";"), {1, 6, 1, 7}, true}}},
      {"a = { e = \"f.lua\";\n}", "a={e=\"f.lua\"}", {{near(";"), {0, 17, 0, 18}, true}}},
      {"a = {\n\tw = 500`\t\r\n\th = 32\n}", "a={w=N500 h=N32}", {{near("`"), {1, 8, 1, 10}, true}}},
      {"a = { x = 1;# c\n}", "a={x=N1 # c}", {{near(";# c"), {0, 11, 0, 15}, true}}},
      {"a = { x = 1; }", "a={x=N1}", {{near("; }"), {0, 11, 0, 14}, true}}},
      {"a = {;}", "a={}", {{near(";}"), {0, 5, 0, 7}, true}}},
      {"a = b;\nc = d", "a=b c=d", {{near(";"), {0, 5, 0, 6}, true}}},
      {"a = b;", "a=b", {{near(";"), {0, 5, 0, 6}, true}}},
      // Elsewhere the rest of the line is dropped, as for any unreadable item.
      {"a = { x = left; y = 2 }", "a={x=left}", {{near("; y = 2 }"), {0, 14, 0, 23}}}},
      {"a = { x = 1;; }", "a={x=N1}", {{near(";; }"), {0, 11, 0, 15}}}},
      {"a = { x = 1 ;\n y = 2 }", "a={x=N1 y=N2}", {{near(";"), {0, 12, 0, 13}}}},
      {"a = b; c = d", "a=b", {{near("; c = d"), {0, 5, 0, 12}}}},
      {"1;arms_factory;2946.00\n", "N1", {{near(";arms_factory;2946.00"), {0, 1, 0, 21}}}},
      {"; a = b", "", {{near("; a = b"), {0, 0, 0, 7}}}},
  };
  for (const auto& c : cases) {
    const ParsedFile f = parse_script(c.text);
    EXPECT_EQ(dump(f), c.tree) << c.text;
    EXPECT_EQ(f.errors, c.errors) << c.text;
  }
}

// Characters the game reads into a token, as its own files show: the invisible direction marks
// after a name, the acute accent typed for an apostrophe.
TEST(ParserRecovery, GameTokenCharacters) {
  struct Case {
    std::string text, tree;
  };
  const Case cases[] = {
      {"n = { Xan\xC3\xAE\xE2\x80\x8E Xerdel }", "n={Xan\xC3\xAE\xE2\x80\x8E Xerdel}"},
      {"n = { \xE2\x80\x8FXerdel }", "n={\xE2\x80\x8FXerdel}"},
      {"ai_chance = { base = \xC2\xB4" "45 }", "ai_chance={base=\xC2\xB4" "45}"},
  };
  for (const auto& c : cases) {
    const ParsedFile f = parse_script(c.text);
    EXPECT_EQ(dump(f), c.tree) << c.text;
    EXPECT_TRUE(f.errors.empty()) << c.text;
  }
}

// A section sign after the digits of a number (250§) is read by the game as that number; any other
// sign in an unquoted value is still reported, once.
TEST(ParserRecovery, SectionSignInUnquotedValue) {
  struct Case {
    std::string text, tree, errors;
  };
  const Case cases[] = {
      {"a = {\n\tx = 250\xC2\xA7\n\ty = 2\n}\n", "a={x=250\xC2\xA7 y=N2}", ""},
      {"x = -2.5\xC2\xA7 # c", "x=-2.5\xC2\xA7 # c", ""},
      {"x = { 1\xC2\xA7 }", "x={1\xC2\xA7}", ""},
      {"x = a5\xC2\xA7", "x=a5\xC2\xA7", "QMK6002"},
      {"x = 250\xC2\xA7" "a", "x=250\xC2\xA7" "a", "QMK6002"},
      {"x = 250\xC2\xA7\xC2\xA7", "x=250\xC2\xA7\xC2\xA7", "QMK6002 QMK6002"},
      {"x = \xC2\xA7" "5", "x=\xC2\xA7" "5", "QMK6002"},
      {"x = 250 \xC2\xA7", "x=N250 \xC2\xA7", "QMK6002"},
      {"x = \xC2\xA7Yred\xC2\xA7!", "x=\xC2\xA7Yred\xC2\xA7", "near QMK6002 QMK6002"},
  };
  for (const auto& c : cases) {
    const ParsedFile f = parse_script(c.text);
    EXPECT_EQ(dump(f), c.tree) << c.text;
    EXPECT_EQ(codes(f), c.errors) << c.text;
  }
}

TEST(ParserRecovery, FailingLinesInOpenBlock) {
  // Each line used to restart the stray-brace scan from where it stood.
  std::string text = "{\n";
  for (int i = 0; i < 20000; ++i) text += "! \"\n";
  const ParsedFile f = parse_script(text);
  // Every other line starts inside the quote opened by the line before it.
  EXPECT_EQ(f.errors.size(), 10001u);
  EXPECT_EQ(f.errors.back().message.substr(0, 7), "QMK6000");
  text[0] = '}';
  const ParsedFile g = parse_script(text);
  EXPECT_EQ(codes(g).substr(0, 10), "near near ");
  EXPECT_EQ(g.errors.size(), 20001u);
  EXPECT_EQ(g.errors.back().message, k6001);
}

// The stray-brace look-up against a plain scan from each start, over many small texts.
std::optional<std::size_t> stray_by_scan(std::string_view t, std::size_t i) {
  long depth = 0;
  while (i < t.size()) {
    const char c = t[i];
    if (c == '"') {
      for (++i; i < t.size() && t[i] != '"'; ++i)
        if (t[i] == '\\') ++i;
      ++i;
    } else if (c == '#') {
      while (i < t.size() && t[i] != '\n') ++i;
      ++i;
    } else {
      if (c == '{') ++depth;
      if (c == '}' && --depth < 0) return i;
      ++i;
    }
  }
  return std::nullopt;
}

TEST(ParserRecovery, StrayBraceLookUpMatchesScan) {
  const std::string fixed[] = {"}", "{}}", "\"}\"}", "# }\n}", "# }", "\"\\\"}\"}", "\"\\\\\"}", "{\"}\"}}", ""};
  std::vector<std::string> texts(std::begin(fixed), std::end(fixed));
  std::mt19937 rng(7);
  const std::string alphabet = "{}\"#\\\na ";
  for (int n = 0; n < 3000; ++n) {
    std::string t(rng() % 24, ' ');
    for (char& c : t) c = alphabet[rng() % alphabet.size()];
    texts.push_back(t);
  }
  for (const auto& t : texts) {
    const StrayBraceFinder finder(t);
    for (std::size_t start = 0; start <= t.size(); ++start)
      ASSERT_EQ(finder.find(start), stray_by_scan(t, start)) << '"' << t << "\" from " << start;
    // Starts out of text order: back to front, then jumping.
    for (std::size_t start = t.size() + 1; start-- > 0;)
      ASSERT_EQ(finder.find(start), stray_by_scan(t, start)) << '"' << t << "\" back from " << start;
    for (std::size_t k = 0; k <= t.size(); ++k) {
      const std::size_t start = (k * 7) % (t.size() + 1);
      ASSERT_EQ(finder.find(start), stray_by_scan(t, start)) << '"' << t << "\" jumping to " << start;
    }
  }
}

}  // namespace
}  // namespace qmk
