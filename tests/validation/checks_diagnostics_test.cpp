/*
 * Checks the table of diagnostic codes and the functions that build diagnostics from it. The
 * catalogue tests walk the whole table for uniqueness and form, then look codes up by text to pin
 * the severity and tag stored with them. The diagnostic tests build values through the different
 * make functions or from a parser finding, turn them into JSON and compare the dumped text, so
 * member order and left-out members count as much as the values. The tests share no state; each
 * builds its own input.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "protocol/json.h"
#include "parser/finding.h"
#include "utils/line_index.h"
#include "validation/diagnostics.h"

namespace qmk {
namespace {

// Accepts two shapes: the prefix QMK with three or four digits, or a non-empty name of lower-case
// letters, digits and underscores. A code that starts with QMK is judged by the first rule alone,
// so QMK12 fails on its two digits and never reaches the second loop.
bool is_valid_code_form(std::string_view code) {
  if (code.starts_with("QMK")) {
    auto digits = code.substr(3);
    if (digits.size() < 3 || digits.size() > 4) return false;
    for (char c : digits)
      if (c < '0' || c > '9') return false;
    return true;
  }
  if (code.empty()) return false;
  for (char c : code)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

TEST(ChecksCatalogue, CodesAreUniqueAndWellFormed) {
  std::set<std::string_view> seen;
  for (const auto& info : diagnostic_catalogue()) {
    EXPECT_TRUE(seen.insert(info.code).second) << "duplicate " << info.code;
    EXPECT_TRUE(is_valid_code_form(info.code)) << info.code;
    EXPECT_FALSE(info.meaning.empty()) << info.code;
    EXPECT_FALSE(info.producer.empty()) << info.code;
  }
  EXPECT_EQ(seen.size(), diagnostic_catalogue().size());
}

TEST(ChecksCatalogue, FixedSeverities) {
  struct Case {
    std::string_view code;
    // Empty when the catalogue fixes no severity for the code; the caller then passes one, as
    // FillingRulesAndJsonForm does for QMK6001.
    std::optional<DiagnosticSeverity> severity;
  };
  const Case cases[] = {
      {"QMK001", DiagnosticSeverity::Error},
      {"QMK6000", DiagnosticSeverity::Information},
      {"QMK6001", std::nullopt},  // Information as syntax, Warning in AI areas
      {"QMK6002", DiagnosticSeverity::Warning},
      {"QMK6005", DiagnosticSeverity::Error},
      {"QMK002", DiagnosticSeverity::Warning},
      {"QMK005", DiagnosticSeverity::Hint},
      {"QMK2001", DiagnosticSeverity::Hint},
      {"QMK3003", std::nullopt},
      {"QMK3012", DiagnosticSeverity::Information},
      {"QMK5002", std::nullopt},
      {"QMK5005", DiagnosticSeverity::Warning},
      {"QMK9001", DiagnosticSeverity::Warning},
      {"QMK1002", DiagnosticSeverity::Error},
      {"QMK3008", DiagnosticSeverity::Error},
      {"QMK3017", DiagnosticSeverity::Information},
      {"QMK4004", DiagnosticSeverity::Hint},
      {"QMK6003", DiagnosticSeverity::Error},
      {"styling_trailing", DiagnosticSeverity::Information},
      {"duplicate_loc_key", DiagnosticSeverity::Warning},
      {"styling_indent", DiagnosticSeverity::Information},
      {"styling_brace_newline", std::nullopt},
      {"duplicate_key", DiagnosticSeverity::Warning},
      {"unnecessary_version", DiagnosticSeverity::Hint},
      {"unescaped_bracket", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto* info = find_diagnostic_code(c.code);
    ASSERT_NE(info, nullptr) << c.code;
    EXPECT_EQ(info->severity, c.severity) << c.code;
  }
  // The pointer is not tested here because unnecessary_version is also in the table above, where
  // the loop has already asserted that it is found.
  EXPECT_EQ(find_diagnostic_code("unnecessary_version")->tag, DiagnosticTag::Unnecessary);
  // A code outside the catalogue, or an empty one, gives a null pointer rather than a default
  // entry, so callers have to test the result.
  EXPECT_EQ(find_diagnostic_code("QMK3014"), nullptr);
  EXPECT_EQ(find_diagnostic_code(""), nullptr);
}

TEST(ChecksCatalogue, EveryAreaIsListed) {
  for (std::string_view code :
       {"QMK004", "QMK1002", "QMK1004", "QMK1006", "QMK1007", "QMK3001", "QMK3022", "QMK4001", "QMK4005",
        "QMK5001", "QMK5010", "styling_eof_newline", "styling_trailing", "styling_assignment_space",
        "styling_brace_space", "styling_path_separator", "duplicate_loc_key", "unknown_language",
        "missing_language_header", "unclosed_color_code", "unknown_color_code", "dangling_color_reset",
        "invalid_var_format", "unknown_loc_formatter", "invalid_loc_scope", "escaped_bracket"})
    EXPECT_NE(find_diagnostic_code(code), nullptr) << code;
}

TEST(ChecksDiagnostics, FillingRulesAndJsonForm) {
  struct Case {
    Diagnostic diagnostic;
    std::string json;
  };
  // The rows differ in which members the JSON leaves out. A coded diagnostic has code and source,
  // an uncoded one drops the code, and a map diagnostic drops both. Where no severity is passed it
  // follows the catalogue: styling_indent gives Information, written as 3, and QMK6002 gives
  // Warning, written as 2. For QMK6001 it is an argument.
  const Case cases[] = {
      {make_diagnostic(line_range(2, 1, 4), DiagnosticCode::styling_indent,
                       "Inconsistent indentation. Expected 1 tab(s)."),
       R"({"range":{"start":{"line":2,"character":1},"end":{"line":2,"character":4}},"severity":3,)"
       R"("code":"styling_indent","source":"Quillmark","message":"Inconsistent indentation. Expected 1 tab(s)."})"},
      {make_uncoded_diagnostic(line_range(0, 0, 0), DiagnosticSeverity::Warning, "Unknown idea"),
       R"({"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":0}},"severity":2,)"
       R"("source":"Quillmark","message":"Unknown idea"})"},
      {make_diagnostic(line_range(1, 0, 3), DiagnosticCode::QMK6001, DiagnosticSeverity::Warning, "Unknown continent"),
       R"({"range":{"start":{"line":1,"character":0},"end":{"line":1,"character":3}},"severity":2,)"
       R"("code":"QMK6001","source":"Quillmark","message":"Unknown continent"})"},
      {make_diagnostic(line_range(0, 0, 1), CodedSeverity{DiagnosticCode::QMK6002}, "Section sign"),
       R"({"range":{"start":{"line":0,"character":0},"end":{"line":0,"character":1}},"severity":2,)"
       R"("code":"QMK6002","source":"Quillmark","message":"Section sign"})"},
      {make_map_diagnostic(line_range(5, 0, 100), DiagnosticSeverity::Warning, "Unknown province ID: 7"),
       R"({"range":{"start":{"line":5,"character":0},"end":{"line":5,"character":100}},"severity":2,)"
       R"("message":"Unknown province ID: 7"})"},
  };
  for (const auto& c : cases) {
    Json j = c.diagnostic;
    EXPECT_EQ(dump_json(j), c.json);
  }
}

TEST(ChecksDiagnostics, DataPayloads) {
  // Two of the payloads are objects with one named member, while name_data yields a bare JSON
  // string, so a reader of the data has to tell the shapes apart.
  EXPECT_EQ(dump_json(expected_tabs_data(3)), R"({"expected_tabs":3})");
  EXPECT_EQ(dump_json(fix_data("level = 5")), R"({"fix":"level = 5"})");
  EXPECT_EQ(dump_json(name_data("Infantry")), R"("Infantry")");
}

TEST(ChecksDiagnostics, PushKeepsProductionOrder) {
  std::vector<Diagnostic> list;
  auto a = make_diagnostic(line_range(1, 0, 2), DiagnosticCode::QMK001, "first");
  auto b = make_diagnostic(line_range(1, 0, 2), DiagnosticCode::QMK001, "second");
  push_diagnostic(list, a);
  push_diagnostic(list, b);
  // The same value goes in twice: pushing neither sorts nor drops duplicates, even for equal
  // ranges and codes, so three entries are expected.
  push_diagnostic(list, a);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].message, "first");
  EXPECT_EQ(list[1].message, "second");
  EXPECT_EQ(list[2], a);
}

TEST(ChecksDiagnostics, FindingConversion) {
  const std::string text = "l_english:\n key: \"\xc3\xa9\xf0\x9f\x98\x80x\"\n";
  const LineIndex line_index(text);
  struct Case {
    std::string name;
    Finding finding;
    std::string json;
  };
  std::vector<Case> cases;
  {
    Finding f;
    f.message = "Unclosed color code";
    f.code = "unclosed_color_code";
    f.range = LineColRange{1, 7, 1, 13};  // from the quote's end over é and the emoji
    f.severity = FindingSeverity::Information;
    cases.push_back({"plain", f,
                     R"({"range":{"start":{"line":1,"character":7},"end":{"line":1,"character":10}},"severity":3,)"
                     R"("code":"unclosed_color_code","source":"Quillmark","message":"Unclosed color code"})"});
  }
  {
    Finding f;
    f.message = "Version number is unnecessary";
    f.code = "unnecessary_version";
    f.tags = {FindingTag::Unnecessary};
    f.range = LineColRange{1, 1, 1, 4};
    f.severity = FindingSeverity::Hint;
    cases.push_back({"hint with tag", f,
                     R"({"range":{"start":{"line":1,"character":1},"end":{"line":1,"character":4}},"severity":4,)"
                     R"("code":"unnecessary_version","source":"Quillmark","message":"Version number is unnecessary",)"
                     R"("tags":[1]})"});
  }
  {
    Finding f;
    f.message = "No code";
    // Tags keep the order of the finding: Deprecated is 2 and Unnecessary is 1, giving [2,1] and
    // not a sorted list.
    f.tags = {FindingTag::Deprecated, FindingTag::Unnecessary};
    f.range = LineColRange{9, 3, 9, 5};  // beyond the last line: columns kept
    f.severity = FindingSeverity::Error;
    // One location is already a file URI and stays as it is; the other is a plain path, which
    // gains the file scheme and has its blank written as %20.
    f.related = {RelatedLocation{"file:///mod/a.yml", LineColRange{2, 0, 2, 4}, "first here"},
                 RelatedLocation{"/mod/b c.yml", LineColRange{0, 5, 0, 6}, "and here"}};
    cases.push_back(
        {"related and no code", f,
         R"({"range":{"start":{"line":9,"character":3},"end":{"line":9,"character":5}},"severity":1,)"
         R"("source":"Quillmark","message":"No code","relatedInformation":[)"
         R"({"location":{"uri":"file:///mod/a.yml","range":{"start":{"line":2,"character":0},"end":{"line":2,"character":4}}},"message":"first here"},)"
         R"({"location":{"uri":"file:///mod/b%20c.yml","range":{"start":{"line":0,"character":5},"end":{"line":0,"character":6}}},"message":"and here"}],)"
         R"("tags":[2,1]})"});
  }
  for (const auto& c : cases) {
    Json j = finding_to_diagnostic(c.finding, line_index);
    EXPECT_EQ(dump_json(j), c.json) << c.name;
  }
}

}  // namespace
}  // namespace qmk
