/*
 * Checks which styling findings a text produces, and in what order: the final newline, trailing
 * white space, indentation, and spacing around operators and braces. Most tests are tables of
 * short texts: run calls check_styling, with or without a parse tree depending on the URI,
 * summarise reduces the diagnostics to code, message, line and columns, and run_cases compares
 * that list with the expected one. Small builders such as eof and indent make the expected values.
 * The last test reads real game files instead and looks only at the codes and the order of the
 * columns.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <filesystem>

#include "protocol/json.h"
#include "support/paths.h"
#include "parser/parser.h"
#include "validation/styling_checks.h"

namespace qmk {
namespace {

// Lines and columns count from 0 and end is exclusive. Columns are UTF-16 units: in the non-ASCII
// row of EndOfFile the two-byte letter takes one column and the four-byte character two, so that
// line ends at column 9.
struct Found {
  std::string code;
  std::string message;
  std::uint32_t line;
  std::uint32_t start;
  std::uint32_t end;
  // Compares the five members, so EXPECT_EQ on two vectors of findings also checks their order.
  friend bool operator==(const Found&, const Found&) = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Found;
// without it a failed comparison would print raw bytes.
void PrintTo(const Found& f, std::ostream* os) {
  *os << "{" << f.code << " " << f.line << ":" << f.start << "-" << f.end << " \"" << f.message << "\"}";
}

constexpr std::string_view kEof = "File should end with an empty newline.";
constexpr std::string_view kTrailing = "Trailing whitespace detected.";
constexpr std::string_view kSpaces = "Spaces used in indentation. Please use tabs.";
constexpr std::string_view kLocIndent = "Localization entries must start with at least one tab.";
constexpr std::string_view kAssign =
    "Assignment operator should be surrounded by exactly one space on each side (e.g., 'key = value').";
constexpr std::string_view kPadding = "Single-line block should have exactly one space padding inside curly braces.";
constexpr std::string_view kAround = "Single-line block should have exactly one space around curly braces.";
constexpr std::string_view kEmpty = "Empty single-line block should be '{}' without spaces.";

// An empty range at the very end of the text, hence one column for both ends.
Found eof(std::uint32_t line, std::uint32_t col) { return {"styling_eof_newline", std::string(kEof), line, col, col}; }
Found trailing(std::uint32_t line, std::uint32_t s, std::uint32_t e) {
  return {"styling_trailing", std::string(kTrailing), line, s, e};
}
// width counts the white space characters found, while tabs is the expected number and goes into
// the message. Nine tabs and a space where nine tabs belong give width 10 and tabs 9.
Found indent(std::uint32_t line, std::uint32_t width, std::uint32_t tabs) {
  return {"styling_indent", "Inconsistent indentation. Expected " + std::to_string(tabs) + " tab(s).", line, 0, width};
}
// Expected where no node starts on the line, as with a lone opening brace, or where there is no
// tree to give a depth. It shares its code with indent and loc_indent, so only the message tells
// them apart.
Found spaces(std::uint32_t line, std::uint32_t width) { return {"styling_indent", std::string(kSpaces), line, 0, width}; }
Found loc_indent(std::uint32_t line, std::uint32_t width) {
  return {"styling_indent", std::string(kLocIndent), line, 0, width};
}
// The range runs from the end of the key to the start of the value: for "a  = b" that is columns 1
// to 5, for "a=b" 1 to 2.
Found assign(std::uint32_t line, std::uint32_t s, std::uint32_t e) {
  return {"styling_assignment_space", std::string(kAssign), line, s, e};
}
// Three messages share this code. White space alone between the braces gives kEmpty, wrong padding
// around content gives kPadding, and a wrong gap between a tag and its brace gives kAround. With a
// tag the range starts at the tag, not at the brace.
Found brace(std::string_view message, std::uint32_t line, std::uint32_t s, std::uint32_t e) {
  return {"styling_brace_space", std::string(message), line, s, e};
}

// Table and localisation texts get no tree whatever with_tree says; for a script, with_tree =
// false leaves it out so that the checks that work without one can be tested alone.
std::vector<Diagnostic> run(std::string_view uri, std::string_view text, bool with_tree = true) {
  std::vector<Diagnostic> diagnostics;
  const bool is_yml = uri.ends_with(".yml");
  if (with_tree && !is_yml && !uri.ends_with(".csv")) {
    const ParsedFile parsed = parse_script(text);
    // Only a pointer to the items is passed, so parsed has to live until the call returns.
    check_styling(text, uri, &parsed.items, is_yml, diagnostics);
  } else {
    check_styling(text, uri, nullptr, is_yml, diagnostics);
  }
  return diagnostics;
}

// Checks what the diagnostics here have in common, then drops it. Found keeps a single line
// number, which is enough only because start and end are expected on the same line.
std::vector<Found> summarise(const std::vector<Diagnostic>& diagnostics) {
  std::vector<Found> out;
  for (const auto& d : diagnostics) {
    EXPECT_EQ(d.severity, DiagnosticSeverity::Information) << d.message;
    EXPECT_EQ(d.source, "Quillmark") << d.message;
    EXPECT_EQ(d.range.start.line, d.range.end.line) << d.message;
    // Only the tab count finding carries data, the expected number of tabs; the other messages
    // must come without it.
    if (d.message.starts_with("Inconsistent")) {
      EXPECT_TRUE(d.data.has_value());
    } else {
      EXPECT_FALSE(d.data.has_value()) << d.message;
    }
    out.push_back(Found{d.code.value_or(""), d.message, d.range.start.line, d.range.start.character,
                        d.range.end.character});
  }
  return out;
}

struct Case {
  std::string name;
  std::string uri;
  std::string text;
  std::vector<Found> expected;
  // Stands last so that rows can leave it out.
  bool with_tree = true;
};

// Ends in .txt, so run parses the text, and is not the map/buildings.txt path that a row below
// shows to be exempt.
constexpr std::string_view kScript = "file:///mod/common/x.txt";

// EXPECT_EQ does not stop the loop, so one run reports all failing rows, each by its name.
void run_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(summarise(run(c.uri, c.text, c.with_tree)), c.expected) << c.name;
}

TEST(ChecksStyling, EndOfFile) {
  const std::string s(kScript);
  run_cases({
      {"empty text", s, "", {}},
      {"CRLF end", s, "a = b\r\n", {}},
      {"missing newline", s, "a = b", {eof(0, 5)}},
      {"non-ASCII last line", s, "a = b\nc = \"\xc3\xa9\xf0\x9f\x98\x80\"", {eof(1, 9)}},
      {"lone carriage return at the end", s, "a = b\r", {eof(1, 0)}},  // it ends a line
      {"map buildings exempt", "file:///mod/map/buildings.txt", "1;a;1;2;3;4;5", {}},
      {"csv gets only the end check", "file:///mod/map/other.csv", "a;b  \n  c;d  ", {eof(1, 7)}},
  });
}

// The expected depth comes from the first node that starts on a line, or from the block that a
// leading closing brace ends: a tab before the last brace of a top-level block is reported with 0
// expected. A line of white space alone gives the trailing finding and no indentation finding.
TEST(ChecksStyling, TrailingWhitespaceAndIndentation) {
  const std::string s(kScript);
  run_cases({
      {"two spaces line", s, "a = b\n  \n", {trailing(1, 0, 2)}},
      {"trailing tab and spaces", s, "a = b \t \n", {trailing(0, 5, 8)}},
      {"trailing vertical tab, space and tab", s, "a = b\v \t\n", {trailing(0, 5, 8)}},
      {"trailing no-break space and space", s, "a = b\xc2\xa0 \n", {trailing(0, 5, 7)}},
      {"trailing after non-ASCII", s, "a = \"\xc3\xa9\" \n", {trailing(0, 7, 8)}},
      {"tab indented block", s, "a = {\n\tb = c\n}\n", {}},
      {"space indented block", s, "a = {\n  b = c\n}\n", {indent(1, 2, 1)}},
      {"too many tabs", s, "a = {\n\t\tb = c\n}\n", {indent(1, 2, 1)}},
      {"indented top level", s, "\ta = b\n", {indent(0, 1, 0)}},
      {"closing brace line", s, "a = {\n\tb = c\n\t}\n", {indent(2, 1, 0)}},
      {"nested blocks", s, "a = {\n\tb = {\n\t\tc = d\n\t}\n}\n", {}},
      {"first node decides", s, "a = {\n\tb = c } d = e\n", {}},
      {"outer node first on a line", s, "a = { b = {\n\t\tc = d\n\t}\n}\n", {}},
      {"comment lines", s, "a = {\n\t# note\n  # off\n}\n", {indent(2, 2, 1)}},
      // White space inside quoted text belongs to the text.
      {"quoted continuation with spaces", s, "a = \"x\n  y\"\n", {}},
      {"quoted continuation with spaces before non-ASCII", s, "a = \"x\n  \xc3\xa9\"\n", {}},
      {"quoted continuation with tabs", s, "a = \"x\n\t\ty\"\n", {}},
      {"spaces before a quoted line break", s, "a = \"x  \ny\"\n", {}},
      {"spaces after a quoted text that closes", s, "a = \"x\ny\"  \n", {trailing(1, 2, 4)}},
      {"multi-line quoted key", s, "\"a  \n  b\" = 1\n", {}},
      {"brace line with spaces", s, "a =\n  {\n}\n", {spaces(1, 2)}},
      {"no tree: spaces only", s, "a = {\n  b\n\t\tc\n}\n", {spaces(1, 2)}, false},
      {"whitespace-only line has no indentation finding", s, "a = {\n \t\n}\n", {trailing(1, 0, 2)}},
  });
  // The quick fix reads the expected count.
  auto diagnostics = run(kScript, "a = {\n\tb = {\n  c = d\n\t}\n}\n");
  // Stops the test here, because the next line reads element 0. The statement c = d lies in two
  // blocks, so two tabs are expected; its two spaces have the right count but are the wrong
  // character.
  ASSERT_EQ(diagnostics.size(), 1u);
  EXPECT_EQ(dump_json(*diagnostics[0].data), R"({"expected_tabs":2})");
}

// The carriage return of a CRLF is part of the line end and not trailing white space: in "a = b
// \r\n" the finding covers columns 5 to 6 only.
TEST(ChecksStyling, LineEnds) {
  const std::string s(kScript);
  run_cases({
      {"trailing space before CRLF", s, "a = b \r\nc = d\r\n", {trailing(0, 5, 6)}},
      {"tab indented block with CRLF", s, "a = {\r\n\tb = c\r\n}\r\n", {}},
      {"space indented block with CRLF", s, "a = {\r\n  b = c\r\n}\r\n", {indent(1, 2, 1)}},
      {"a final lone carriage return ends a line", s, "a = {\n\tb = c\n} \r", {eof(3, 0)}},
      {"tab-only line without newline", s, "a = b\n\t\t\t\t\t\t\t\t\t", {eof(1, 9), trailing(1, 0, 9)}},
      {"empty lines", s, "\n\na = b\n\n", {}},
  });
}

// `depth` nested blocks around one statement indented by `body_tabs` tabs and then `after`.
std::string nested(std::uint32_t depth, std::uint32_t body_tabs, std::string_view after = "") {
  std::string text;
  for (std::uint32_t d = 0; d < depth; ++d) text += std::string(d, '\t') + "a = {\n";
  text += std::string(body_tabs, '\t') + std::string(after) + "b = c\n";
  // Tests d before lowering it, so the body sees depth - 1 down to 0 and the unsigned counter is
  // never used after wrapping.
  for (std::uint32_t d = depth; d-- > 0;) text += std::string(d, '\t') + "}\n";
  return text;
}

TEST(ChecksStyling, LongTabRuns) {
  const std::string s(kScript);
  run_cases({
      {"8 of 8", s, nested(8, 8), {}},
      {"9 of 8", s, nested(8, 9), {indent(8, 9, 8)}},
      {"8 of 9", s, nested(9, 8), {indent(9, 8, 9)}},
      {"16 of 16", s, nested(16, 16), {}},
      {"17 of 16", s, nested(16, 17), {indent(16, 17, 16)}},
      {"tabs then a space", s, nested(9, 9, " "), {indent(9, 10, 9)}},
      {"31 of 32", s, nested(32, 31), {indent(32, 31, 32)}},
      {"32 of 33", s, nested(33, 32), {indent(33, 32, 33)}},
      {"40 of 40", s, nested(40, 40), {}},
  });
  // The quick fix reads the expected count, also past the usual depths.
  for (const std::uint32_t depth : {1u, 31u, 32u, 40u}) {
    // One tab too many must give exactly one finding whose data holds the depth itself: 32 for a
    // statement behind 33 tabs.
    const auto diagnostics = run(kScript, nested(depth, depth + 1));
    ASSERT_EQ(diagnostics.size(), 1u) << depth;
    EXPECT_EQ(dump_json(*diagnostics[0].data), R"({"expected_tabs":)" + std::to_string(depth) + "}");
  }
}

// A tab counts as one column and is accepted in place of the space, and a value on the next line
// is not reported.
TEST(ChecksStyling, AssignmentSpacing) {
  const std::string s(kScript);
  run_cases({
      {"no spaces", s, "a=b\n", {assign(0, 1, 2)}},
      {"one space each side", s, "a = b\n", {}},
      {"tabs count as one column", s, "a\t=\tb\n", {}},
      {"two spaces before", s, "a  = b\n", {assign(0, 1, 5)}},
      {"comparison operator", s, "a >=b\n", {assign(0, 1, 4)}},
      {"non-ASCII key", s, "\xc3\xa9=b\n", {assign(0, 1, 2)}},
      {"non-ASCII value", s, "a=\"\xc3\xa9\"\n", {assign(0, 1, 2)}},
      {"non-ASCII comment after a long ASCII stretch", s, "abcdefgh=ijklmnop # \xc3\xa9\n", {assign(0, 8, 9)}},
      {"value on the next line", s, "a =\nb\n", {}},
      {"nested statement", s, "a = {\n\tb= c\n}\n", {assign(1, 2, 4)}},
  });
}

// Only blocks that open and close on one line are checked. In "a = {b = {c}}" the outer block,
// columns 4 to 13, is reported before the inner one, 9 to 12.
TEST(ChecksStyling, BraceSpacing) {
  const std::string s(kScript);
  run_cases({
      {"padded", s, "a = { b }\n", {}},
      {"no padding", s, "a = {b}\n", {brace(kPadding, 0, 4, 7)}},
      {"two spaces before the closing brace", s, "a = { b  }\n", {brace(kPadding, 0, 4, 10)}},
      {"two spaces after the opening brace", s, "a = {  b }\n", {brace(kPadding, 0, 4, 10)}},
      {"empty with a space", s, "a = { }\n", {brace(kEmpty, 0, 4, 7)}},
      {"empty", s, "a = {}\n", {}},
      {"tagged without space", s, "a = rgb{ 1 2 3 }\n", {brace(kAround, 0, 4, 16)}},
      {"tagged padded", s, "a = rgb { 1 2 3 }\n", {}},
      {"tagged two spaces", s, "a = rgb  { 1 2 3 }\n", {brace(kAround, 0, 4, 18)}},
      {"tagged tight inside", s, "a = hsv {1 2 3}\n", {brace(kPadding, 0, 4, 15)}},
      {"tagged empty", s, "a = rgb{}\n", {brace(kAround, 0, 4, 9)}},
      {"bare block", s, "a = {\n\t{b}\n}\n", {brace(kPadding, 1, 1, 4)}},
      {"multi-line block not checked", s, "a = {b\n}\n", {}},
      {"empty with a tab", s, "a = {\t}\n", {brace(kEmpty, 0, 4, 7)}},
      {"non-ASCII child without padding", s, "a = {\xc3\xa9}\n", {brace(kPadding, 0, 4, 7)}},
      {"non-ASCII child padded", s, "a = { \xc3\xa9 }\n", {}},
      {"nested findings in order", s, "a = {b = {c}}\n", {brace(kPadding, 0, 4, 13), brace(kPadding, 0, 9, 12)}},
  });
}

// The mark takes column 0, so in the marked "a=b" the operator is at 2 instead of 1. The literals
// are split after the mark because a hex escape would otherwise take in the letter a as one more
// digit.
TEST(ChecksStyling, ByteOrderMarkKeepsColumnsOfTheFirstLine) {
  const std::string s(kScript);
  run_cases({
      {"padded block after a mark", s, "\xef\xbb\xbf" "a = { b }\n", {}},
      {"assignment after a mark", s, "\xef\xbb\xbf" "a=b\n", {assign(0, 2, 3)}},
      {"second line unaffected", s, "\xef\xbb\xbf" "x = y\na = {b}\n", {brace(kPadding, 1, 4, 7)}},
  });
}

// Only an entry line whose white space does not begin with a tab is reported: a tab followed by
// spaces passes, and so does no indentation at all. A line that starts with l_ and has a colon
// passes like a header, even l_key:0. Lines inside a quoted value are skipped until its closing
// quote, and an escaped quote does not close it.
TEST(ChecksStyling, LocalisationLines) {
  const std::string y = "file:///mod/localisation/english/x_l_english.yml";
  run_cases({
      {"spaces before an entry", y, "l_english:\n  key:0 \"x\"\n", {loc_indent(1, 2)}},
      {"tab then spaces", y, "l_english:\n\t  key:0 \"x\"\n", {}},
      {"unindented entry", y, "l_english:\nkey:0 \"x\"\n", {}},
      {"indented header", y, "  l_english:\n", {}},
      {"indented comment", y, "l_english:\n  # note\n", {}},
      {"trailing whitespace first", y, "l_english:\n  key:0 \"x\" \n", {trailing(1, 11, 12), loc_indent(1, 2)}},
      {"key starting with l_ and a colon", y, "l_english:\n  l_key:0 \"x\"\n", {}},
      {"non-ASCII indentation width", y, "l_english:\n\xe3\x80\x80key:0 \"x\"\n", {loc_indent(1, 1)}},
      // The white space at the end and start of lines inside a value is its text.
      {"value over lines", y, "l_english:\n k1:0 \"a  \n b\n\t c\" \n", {loc_indent(1, 1), trailing(3, 4, 5)}},
      {"escaped quote inside a value over lines", y, "l_english:\n\tk:0 \"a\\\"  \n b\"\n c:0 \"x\"\n", {loc_indent(3, 1)}},
  });
}

// The list is not sorted by position: the end of file comes first, then the findings from the
// tree, then the line checks with trailing white space before indentation.
TEST(ChecksStyling, FindingOrder) {
  auto found = summarise(run(kScript, "a = {\n  b=c \n}"));
  EXPECT_EQ(found, (std::vector<Found>{eof(2, 1), assign(1, 3, 4), trailing(1, 5, 6), indent(1, 2, 1)}));
}

// Every finding on real files stays inside its line and carries a styling code.
TEST(ChecksStyling, GameEventsAndHistory) {
  QMK_REQUIRE_GAME();
  std::size_t files = 0;
  for (const char* folder : {"events", "history/countries"}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(test::game_dir() / folder)) {
      if (entry.path().extension() != ".txt") continue;
      const std::string text = test::read_file(entry.path());
      const auto diagnostics = run("file://" + entry.path().string(), text);
      for (const auto& d : diagnostics) {
        ASSERT_TRUE(d.code && d.code->starts_with("styling_")) << entry.path();
        ASSERT_LE(d.range.start.character, d.range.end.character) << entry.path() << " " << d.message;
      }
      ++files;
    }
  }
  // Without this the test would also pass when the folders hold few or no .txt files.
  EXPECT_GT(files, 100u);
}

}  // namespace
}  // namespace qmk
