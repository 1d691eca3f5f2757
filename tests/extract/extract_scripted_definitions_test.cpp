/*
 * Checks the records that extract_scripted_definitions makes from top-level statements, above all
 * their excludes_ai flag. The helper extract parses a source, collects the records under a fixed
 * path and hands back the output. The tests then look at the flag for many bodies, at names,
 * ranges and redefinition, and at whether two runs over one text agree.
 */
#include <gtest/gtest.h>

#include <string>

#include "extract/scripted_definitions.h"
#include "parser/parser.h"

namespace qmk {
namespace {

ExtractorOutput<ScriptedDefinitionRecord> extract(std::string_view source) {
  // This object is destroyed on return while the tests go on reading the output, so the records
  // must not point into the parsed text.
  const ParsedFile file = parse_script(source);
  ExtractorOutput<ScriptedDefinitionRecord> out;
  extract_scripted_definitions(items_of(file.items), file.text_view(), "/mod/common/scripted_triggers/t.txt", out);
  return out;
}

TEST(ExtractScriptedDefinitions, ExcludesAiFlag) {
  struct Row {
    std::string_view body;  // the value of `t = ...`
    bool excludes_ai;
  };
  // AND and limit blocks are searched to their end, so an is_ai = no after a sibling without one
  // still counts. OR, if, tagged and bare blocks are not entered, and NOT counts with is_ai = yes
  // directly inside but not through an AND.
  const Row rows[] = {
      {"{ is_ai = no }", true},
      {"{ IS_AI = NO }", true},
      {"{ is_ai = \"No\" }", true},
      {"{ is_ai = yes }", false},
      {"{ is_ai = nope }", false},
      {"{ is_ai = 0 }", false},
      {"{ is_ai != no }", true},  // the operator is not read
      {"{ tag = GER is_ai = no }", true},
      {"{ AND = { limit = { is_ai = no } } }", true},
      {"{ Limit = { AND = { has_war = yes } } and = { is_ai = no } }", true},
      {"{ OR = { is_ai = no } }", false},
      {"{ NOT = { is_ai = yes } }", true},  // the same test as is_ai = no
      {"{ not = { IS_AI = \"Yes\" } }", true},
      {"{ NOT = { AND = { is_ai = yes } } }", false},
      {"{ if = { limit = { is_ai = no } } }", false},
      {"{ and = tag { is_ai = no } }", false},
      {"{ { is_ai = no } }", false},
      {"{ human_only = yes }", false},  // other triggers are not followed
      {"yes", false},
      {"tag { is_ai = no }", false},
      {"{ }", false},
  };
  for (const Row& row : rows) {
    const auto out = extract("t = " + std::string(row.body));
    ASSERT_EQ(out.size(), 1u) << row.body;
    EXPECT_EQ(out.at("t").excludes_ai, row.excludes_ai) << row.body;
  }
}

TEST(ExtractScriptedDefinitions, EveryTopLevelStatementDefinesAName) {
  const auto out = extract(
      "# comment\n"
      "my_effect = yes\n"
      "{ inner = { } }\n"
      "twice = { is_ai = no }\n"
      "Twice = 3\n"
      "twice = {\n"
      "  is_ai = yes\n"
      "}\n"
      "bare_word\n");
  // Three names remain: the bare block and bare_word have no key, the second twice replaces the
  // first, and Twice is a separate name because case matters.
  ASSERT_EQ(out.size(), 3u);
  const auto& effect = out.at("my_effect");
  EXPECT_EQ(effect.name, "my_effect");
  EXPECT_EQ(effect.range, (LineColRange{1, 0, 1, 15}));  // the whole statement
  EXPECT_EQ(effect.file.view(), "/mod/common/scripted_triggers/t.txt");
  const auto& twice = out.at("twice");  // the later definition
  EXPECT_FALSE(twice.excludes_ai);
  EXPECT_EQ(twice.range, (LineColRange{5, 0, 7, 1}));
  EXPECT_TRUE(out.contains("Twice"));
}

// The full scan and the update of one saved file use this one extractor:
// extracting the same text again gives equal records.
TEST(ExtractScriptedDefinitions, SameTextSameRecords) {
  const std::string_view source = "a = { is_ai = no }\nb = { AND = { is_ai = No } }\nc = 1\n";
  const auto first = extract(source);
  const auto second = extract(source);
  ASSERT_EQ(first.size(), second.size());
  for (const auto& [name, r] : first) {
    // With equal sizes, finding each name of the first run in the second shows that both hold the
    // same names.
    const auto& again = second.at(name);
    EXPECT_EQ(r.name, again.name);
    EXPECT_EQ(r.file, again.file);
    EXPECT_EQ(r.range, again.range);
    EXPECT_EQ(r.excludes_ai, again.excludes_ai);
  }
}

}  // namespace
}  // namespace qmk
