#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "parser/parser.h"
#include "pipeline_test_context.h"
#include "utils/line_index.h"

namespace qmk::test {
namespace {

constexpr std::string_view kUri = "file:///mod/common/ideas/a.txt";

std::vector<Diagnostic> validate(std::string_view text) {
  return validate_content(pipeline_context(nullptr, {"/mod"}, false), kUri, text);
}

TEST(PipelineSyntax, FindingsKeepParserOrderWithTheirCodes) {
  // Several whole-text findings and a generic one in a single text.
  const std::string text = "a = .5\nb = c = d\nx = \xC2\xA7y\n}\nz = {\n";
  const ParsedFile parsed = parse_script(text);
  ASSERT_GE(parsed.errors.size(), 4u);
  const auto got = validate(text);
  ASSERT_EQ(got.size(), parsed.errors.size());
  const LineIndex index(text);
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].message, parsed.errors[i].message) << i;
    EXPECT_EQ(got[i].range, index.to_lsp_range(parsed.errors[i].range)) << i;
    EXPECT_EQ(got[i].source, "Quillmark");
    EXPECT_FALSE(got[i].data);
    const std::string message = parsed.errors[i].message.str();
    EXPECT_EQ(*got[i].code, message.starts_with("QMK600") ? message.substr(0, 7) : "QMK001") << i;
  }
}

TEST(PipelineSyntax, CodeAndSeverityComeFromTheMessagePrefix) {
  struct Case {
    const char* text;
    const char* code;
    DiagnosticSeverity severity;
  };
  const Case cases[] = {
      {"a = {\n", "QMK6000", DiagnosticSeverity::Information},
      {"a = b\n}\n", "QMK6001", DiagnosticSeverity::Information},
      {"a = \xC2\xA7y\n", "QMK6002", DiagnosticSeverity::Warning},
      {"a = b = c\n", "QMK6003", DiagnosticSeverity::Error},
      {"a = .5\n", "QMK6004", DiagnosticSeverity::Error},
      {"a = = =\n", "QMK001", DiagnosticSeverity::Error},
  };
  for (const auto& c : cases) {
    const auto got = validate(c.text);
    const auto it = std::find_if(got.begin(), got.end(), [&](const Diagnostic& d) { return d.code == c.code; });
    ASSERT_NE(it, got.end()) << c.text;
    EXPECT_EQ(it->severity, c.severity) << c.text;
  }
}

// The interface files' reader accepts a stray ";" or "`" after an item and a number with a leading
// dot; script files get those findings.
TEST(PipelineSyntax, InterfaceFilesGetOnlyWhatTheirReaderRejects) {
  struct Case {
    const char* uri;
    const char* text;
    std::vector<std::string> codes;
  };
  const char* const lenient = "w = {\n\tformat = left;\n\tscale = .75\n\tmaxWidth = 500`\n}\n";
  const Case cases[] = {
      {"file:///mod/interface/a.gui", lenient, {}},
      {"file:///mod/interface/a.gfx", lenient, {}},
      {"file:///mod/interface/a.GUI", lenient, {}},
      {"file:///mod/common/ideas/a.txt", lenient, {"QMK001", "QMK001", "QMK6004"}},
      {"file:///mod/events/a.txt", "x = { a = .5 }\n", {"QMK6004"}},
      // Not accepted there either: a ";" after a blank, an unreadable character, a section sign.
      {"file:///mod/interface/a.gui", "w = {\n\tformat = left ;\n}\n", {"QMK001"}},
      {"file:///mod/interface/a.gui", "w = {\n\tformat = left!\n}\n", {"QMK001"}},
      {"file:///mod/interface/a.gfx", "w = { n = \xC2\xA7Y }\n", {"QMK6002"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> got;
    for (const Diagnostic& d : validate_content(pipeline_context(nullptr, {"/mod"}, false), c.uri, c.text))
      if (d.code && (*d.code == "QMK001" || d.code->starts_with("QMK600"))) got.push_back(*d.code);
    EXPECT_EQ(got, c.codes) << c.uri << " " << c.text;
  }
}

TEST(PipelineSyntax, GenericFindingKeepsItsMessage) {
  const auto got = validate("a = = =\n");
  ASSERT_FALSE(got.empty());
  EXPECT_TRUE(got[0].message.starts_with("Parsing error near")) << got[0].message;
}

// The parse drops a leading byte-order mark; findings on line 0 are placed on the text as given.
TEST(PipelineSyntax, LineZeroRangesCountTheByteOrderMark) {
  const auto plain = validate("a = .5\n");
  const auto marked = validate("\xEF\xBB\xBF" "a = .5\n");
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(marked.size(), 1u);
  EXPECT_EQ(marked[0].range.start.character, plain[0].range.start.character + 1);
  EXPECT_EQ(marked[0].range.end.character, plain[0].range.end.character + 1);
}

// Rule findings of a text with a byte-order mark sit where they sit without
// one, non-ASCII text before them included, except that line 0 counts the
// mark as one UTF-16 unit, as the client's text does.
TEST(PipelineSyntax, RuleFindingsOfAMarkedText) {
  const std::string body =
      "a = { check_variable = { undefined_one > 1 } }\n"
      "b = { c = \"\xC3\xA9\xF0\x9F\x98\x80\" check_variable = { undefined_two > 1 } }\n";
  const auto find = [](const std::vector<Diagnostic>& got, std::string_view name) -> const Diagnostic* {
    for (const auto& d : got)
      if (d.message.find(name) != std::string::npos) return &d;
    return nullptr;
  };
  const auto plain = validate(body);
  const auto marked = validate("\xEF\xBB\xBF" + body);
  const Diagnostic* before = find(plain, "undefined_two");
  const Diagnostic* after = find(marked, "undefined_two");
  ASSERT_NE(before, nullptr);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(before->range.start.line, 1u);
  EXPECT_EQ(before->range.start.character, 33u);  // UTF-16 units (byte column 36)
  EXPECT_EQ(after->range, before->range);
  const Diagnostic* first_before = find(plain, "undefined_one");
  const Diagnostic* first_after = find(marked, "undefined_one");
  ASSERT_NE(first_before, nullptr);
  ASSERT_NE(first_after, nullptr);
  EXPECT_EQ(first_before->range.start.line, 0u);
  EXPECT_EQ(first_after->range.start.line, 0u);
  EXPECT_EQ(first_after->range.start.character, first_before->range.start.character + 1);
  EXPECT_EQ(first_after->range.end.character, first_before->range.end.character + 1);
}

}  // namespace
}  // namespace qmk::test
