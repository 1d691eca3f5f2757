/*
 * Checks how ignore patterns from a JSON setting become RE2 expressions, with and without their
 * brackets escaped first. A table drives the compiler and then searches sample paths with the
 * result, so each row fixes both how many patterns survive and what they match. The remaining
 * tests cover the escaping alone, settings that are not arrays, and matching time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/ignore_pattern_compiler.h"

namespace qmk {
namespace {

// Just the six bracket characters gain a backslash. Other operators, and a backslash already
// present, pass through unchanged, so an escaped pattern is still a regular expression.
TEST(LspIgnorePatterns, EscapeBrackets) {
  const std::pair<const char*, const char*> cases[] = {
      {"", ""},
      {"plain/path.txt", "plain/path.txt"},
      {"a(b)c", "a\\(b\\)c"},
      {"[]{}()", "\\[\\]\\{\\}\\(\\)"},
      {"((x))", "\\(\\(x\\)\\)"},
      {".*+?^$|\\", ".*+?^$|\\"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(escape_pattern_brackets(in), out) << in;
}

// Whether any compiled pattern matches somewhere in `path`.
bool matches(const IgnorePatterns& patterns, const std::string& path) {
  for (const auto& re : *patterns)
    if (RE2::PartialMatch(path, *re)) return true;
  return false;
}

struct CompileCase {
  const char* name;
  const char* patterns;  // JSON
  bool escape;
  std::size_t count;
  std::vector<std::pair<const char*, bool>> paths;
};

TEST(LspIgnorePatterns, CompileTable) {
  // The j delimiter is needed where a pattern contains )" itself, which would otherwise end the
  // raw string early.
  const std::vector<CompileCase> cases = {
      {"escaped parentheses are literal", R"j(["mods/(old)"])j", true, 1,
       {{"mods/(old)/a.txt", true}, {"mods/old/a.txt", false}}},
      {"unescaped parentheses group", R"j(["mods/(old)"])j", false, 1,
       {{"mods/(old)/a.txt", false}, {"mods/old/a.txt", true}}},
      {"leading asterisk is dropped, escaped", R"(["*.txt"])", true, 0, {}},
      {"leading asterisk is dropped, raw", R"(["*.txt"])", false, 0, {}},
      {"non-strings skipped, order kept", R"([1, "a", null, "[", "b"])", false, 2, {{"xa", true}, {"xb", true}}},
      {"bracket that cannot compile is kept when escaped", R"(["["])", true, 1, {{"a[b", true}}},
      {"empty array", "[]", true, 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto compiled = compile_ignore_patterns(Json::parse(c.patterns), c.escape);
    // The result is checked at two levels, the outer value and then the pointer in it, because the
    // size check and matches() dereference that pointer. An empty array passes both and yields an
    // empty list.
    ASSERT_TRUE(compiled);
    ASSERT_TRUE(*compiled);
    EXPECT_EQ((*compiled)->size(), c.count);
    for (const auto& [path, expected] : c.paths) EXPECT_EQ(matches(*compiled, path), expected) << path;
  }
}

// An empty result differs from the empty list that "[]" gives, so a caller can tell an unusable
// value from a setting with no patterns.
TEST(LspIgnorePatterns, NotAnArrayKeepsTheSetting) {
  for (const char* value : {"null", "\"a\"", "{}", "3"})
    EXPECT_FALSE(compile_ignore_patterns(Json::parse(value), true)) << value;
}

TEST(LspIgnorePatterns, BacktrackingPatternStaysLinear) {
  // Exponential for a backtracking engine; must answer at once here.
  const auto compiled = compile_ignore_patterns(Json::parse(R"(["^(a+)+$"])"), false);
  ASSERT_TRUE(compiled);
  ASSERT_EQ((*compiled)->size(), 1u);
  // The final "!" makes the match fail at $, the case in which backtracking would try every way of
  // splitting the run of a's.
  EXPECT_FALSE(matches(*compiled, std::string(100000, 'a') + "!"));
}

}  // namespace
}  // namespace qmk
