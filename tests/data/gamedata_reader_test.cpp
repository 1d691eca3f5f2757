/*
 * Exercises the strict JSON reader behind the game database. parse_game_data returns either the
 * loaded data or an error text ending in a line and column, and load_game_data ends the process on
 * such an error. The rule tests wrap a small fragment in an otherwise complete document, and
 * run_cases compares the message with its position removed. Exact positions, stored values and
 * defaults have tests of their own. Unknown keys are skipped, while a repeated record field or a
 * value of the wrong type is refused.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "data/hoi4_data.h"
#include "data/scope.h"

namespace qmk {
namespace {

// A document whose only entry is the effect "e" written as `entity`.
std::string with_effect(std::string_view entity) {
  // The entity text is spliced in as it is, so it may be any JSON value, even one of the wrong
  // type. The required top-level keys are all present, so an error comes from the entity.
  return R"({"version":3,"triggers":{},"effects":{"e":)" + std::string(entity) + R"(},"modifiers":{}})";
}

// A document with the given `scopes` map.
std::string with_scopes(std::string_view scopes) {
  // The required entry maps are present and empty, which leaves the scopes text as the source of
  // an error.
  return R"({"version":3,"triggers":{},"effects":{},"modifiers":{},"scopes":)" + std::string(scopes) + "}";
}

// The error text without its " at line L column C" suffix.
std::string message_of(const GameDataParse& parsed) {
  // Searching from the end removes the reader's own suffix even if the same words occur earlier,
  // for instance inside a quoted input string.
  const auto at = parsed.error.rfind(" at line ");
  return at == std::string::npos ? parsed.error : parsed.error.substr(0, at);
}

// The entity field `scopes` accepts two shapes, a list or an object. When neither fits, this one
// message is given and the inner reason is lost.
constexpr std::string_view kUntagged = "data did not match any variant of untagged enum ScopesFormat";
constexpr std::string_view kU32 = "an unsigned 32-bit integer";

// One document and its expected outcome. The text is owned because it is assembled at run time.
// The label is a view, so whatever it points to must outlive the case, as a string literal does.
struct Case {
  std::string_view label;
  std::string text;
  std::string error;  // empty: the document loads
};

// Runs a table of documents through the parser. A document that loads when it should fail ends the
// table, since ASSERT returns from this function, whereas a wrong message is recorded and the next
// case still runs.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const GameDataParse parsed = parse_game_data(c.text);
    if (c.error.empty()) {
      EXPECT_TRUE(parsed.ok()) << parsed.error;
    } else {
      ASSERT_FALSE(parsed.ok());
      EXPECT_EQ(message_of(parsed), c.error) << parsed.error;
      // message_of also accepts a text without a position, so the suffix needs a check of its own.
      EXPECT_NE(parsed.error.find(" at line "), std::string::npos) << parsed.error;
    }
  }
}

TEST(GameDataReader, EntityReadingRules) {
  // A known field may appear once, even if the second value equals the first, while an unknown key
  // may repeat. Null does not count as absent: a missing description is fine, but a null one is a
  // type error. Only `name` and `scopes` are required here.
  run_cases({
      {"only name and scopes", with_effect(R"({"name":"e","scopes":[]})"), ""},
      {"keys in any order", with_effect(R"({"scopes":["Country"],"block_type":"modifier","name":"e"})"), ""},
      {"unknown key with any value is skipped",
       with_effect(R"({"name":"e","extra":{"a":[1,{"b":null}],"c":-2.5e3},"scopes":[]})"), ""},
      {"unknown key twice is no error", with_effect(R"({"name":"e","x":1,"x":"y","scopes":[]})"), ""},
      {"name twice", with_effect(R"({"name":"e","scopes":[],"name":"e"})"), "duplicate field `name`"},
      {"notes twice", with_effect(R"({"name":"e","scopes":[],"notes":"","notes":""})"), "duplicate field `notes`"},
      {"no name", with_effect(R"({"scopes":[]})"), "missing field `name`"},
      {"no scopes", with_effect(R"({"name":"e"})"), "missing field `scopes`"},
      {"description null", with_effect(R"({"name":"e","scopes":[],"description":null})"),
       "invalid type: null, expected a string"},
      {"name a number", with_effect(R"({"name":7,"scopes":[]})"), "invalid type: integer `7`, expected a string"},
      {"deprecated as text", with_effect(R"({"name":"e","scopes":[],"deprecated":"true"})"),
       "invalid type: string \"true\", expected a boolean"},
      {"examples not a list", with_effect(R"({"name":"e","scopes":[],"examples":"x"})"),
       "invalid type: string \"x\", expected an array of strings"},
      {"example not a string", with_effect(R"({"name":"e","scopes":[],"examples":["a",1]})"),
       "invalid type: integer `1`, expected a string"},
      {"entity not an object", with_effect(R"(["e"])"), "invalid type: an array, expected struct HOI4Entity"},
      {"entity map not an object", R"({"version":3,"triggers":[],"effects":{},"modifiers":{}})",
       "invalid type: an array, expected a map"},
  });
}

TEST(GameDataReader, ScopesFormatRules) {
  // Case::error is a std::string, which does not convert implicitly from a string_view, so an
  // owned copy is made once.
  const std::string untagged(kUntagged);
  // Problems that get a precise message elsewhere are flattened here: a repeated `usage` is
  // reported as matching no shape, not as a duplicate field. In the object form `usage` is
  // required, `usage_restriction` is optional and extra keys are skipped.
  run_cases({
      {"array form", with_effect(R"({"name":"e","scopes":["Country","State"]})"), ""},
      {"empty array", with_effect(R"({"name":"e","scopes":[]})"), ""},
      {"object form", with_effect(R"({"name":"e","scopes":{"usage":["Unit"],"usage_restriction":"r"}})"), ""},
      {"object without restriction", with_effect(R"({"name":"e","scopes":{"usage":[]}})"), ""},
      {"object with extra key", with_effect(R"({"name":"e","scopes":{"usage":[],"other":[1]}})"), ""},
      {"object without usage", with_effect(R"({"name":"e","scopes":{"usage_restriction":""}})"), untagged},
      {"usage twice", with_effect(R"({"name":"e","scopes":{"usage":[],"usage":[]}})"), untagged},
      {"lower-case scope in list", with_effect(R"({"name":"e","scopes":["country"]})"), untagged},
      {"lower-case scope in object", with_effect(R"({"name":"e","scopes":{"usage":["country"]}})"), untagged},
      {"number", with_effect(R"({"name":"e","scopes":5})"), untagged},
      {"string", with_effect(R"({"name":"e","scopes":"Country"})"), untagged},
      {"null", with_effect(R"({"name":"e","scopes":null})"), untagged},
      {"list of numbers", with_effect(R"({"name":"e","scopes":[1]})"), untagged},
  });
}

TEST(GameDataReader, ScopeAndEnumSpellings) {
  // Scope names are read in their exact internal spelling, so neither "unknown" nor the display
  // name "Music Station" is accepted. Null is allowed for `pushes_scope` and means no scope, but
  // for `block_type` it is a type error.
  run_cases({
      {"pushes_scope null", with_effect(R"({"name":"e","scopes":[],"pushes_scope":null})"), ""},
      {"pushes_scope Unknown", with_effect(R"({"name":"e","scopes":[],"pushes_scope":"Unknown"})"), ""},
      {"pushes_scope lower case", with_effect(R"({"name":"e","scopes":[],"pushes_scope":"unknown"})"),
       unknown_scope_message("unknown")},
      {"pushes_scope display name", with_effect(R"({"name":"e","scopes":[],"pushes_scope":"Music Station"})"),
       unknown_scope_message("Music Station")},
      {"pushes_scope a number", with_effect(R"({"name":"e","scopes":[],"pushes_scope":1})"),
       "invalid type: integer `1`, expected a scope name"},
      {"every block type",
       with_effect(R"({"name":"e","scopes":[],"block_type":"scripted_effect","stack_behaviour":"transparent"})"), ""},
      {"unknown block type", with_effect(R"({"name":"e","scopes":[],"block_type":"Value_Effect"})"),
       "unknown variant `Value_Effect`, expected one of `trigger_scope`, `value_trigger`, `effect_scope`, "
       "`value_effect`, `modifier`, `flow_control`, `dual_scope`, `idea_property`, `array_scope`, "
       "`scripted_trigger`, `scripted_effect`"},
      {"unknown stack behaviour", with_effect(R"({"name":"e","scopes":[],"stack_behaviour":"pop"})"),
       "unknown variant `pop`, expected one of `push`, `passthrough`, `transparent`"},
      {"block type null", with_effect(R"({"name":"e","scopes":[],"block_type":null})"),
       "invalid type: null, expected a string"},
  });
}

TEST(GameDataReader, UnsignedIntegers) {
  // The value is passed as source text, not as a number, so that spellings such as 1.0 and 1e2
  // reach the parser unchanged. The brace added at the end closes the entity.
  const auto count = [](std::string_view value) {
    return with_effect(R"({"name":"e","scopes":[],"vanilla_usage_count":)" + std::string(value) + "}");
  };
  // Joining with a string literal by + needs a std::string, which a string_view is not.
  const std::string u32(kU32);
  // The wording shows how a number was classified. An integer that fits 64 bits but not 32, such
  // as 4294967296 or -1, is an invalid value. One beyond 64 bits, or one written with a fraction
  // or exponent, is an invalid type, even when it is whole like 1.0. The message quotes the number
  // as it was written.
  run_cases({
      {"zero", count("0"), ""},
      {"largest", count("4294967295"), ""},
      {"too large", count("4294967296"), "invalid value: integer `4294967296`, expected " + u32},
      {"beyond 64 bits", count("18446744073709551616"), "invalid type: number `18446744073709551616`, expected " + u32},
      {"negative", count("-1"), "invalid value: integer `-1`, expected " + u32},
      {"fraction", count("1.5"), "invalid type: number `1.5`, expected " + u32},
      {"whole fraction", count("1.0"), "invalid type: number `1.0`, expected " + u32},
      {"exponent", count("1e2"), "invalid type: number `1e2`, expected " + u32},
      {"null", count("null"), "invalid type: null, expected " + u32},
      {"string", count("\"3\""), "invalid type: string \"3\", expected " + u32},
      {"version as text", R"({"version":"3","triggers":{},"effects":{},"modifiers":{}})",
       "invalid type: string \"3\", expected " + u32},
  });
}

TEST(GameDataReader, ParameterAndScopeRecords) {
  // Wraps a definition as parameter "p"; the two closing braces end the parameter map and the
  // entity.
  const auto param = [](std::string_view def) {
    return with_effect(R"({"name":"e","scopes":[],"parameters":{"p":)" + std::string(def) + "}}");
  };
  // A parameter needs only `type` and a chain target only `scope`, while a scope record may be
  // empty. Errors deep inside these maps keep their precise message, unlike those within an
  // entity's `scopes`.
  run_cases({
      {"parameter with type only", param(R"({"type":"int"})"), ""},
      {"parameter without type", param(R"({"value_type":"int"})"), "missing field `type`"},
      {"parameter type twice", param(R"({"type":"int","type":"int"})"), "duplicate field `type`"},
      {"parameter optional as number", param(R"({"type":"int","optional":0})"),
       "invalid type: integer `0`, expected a boolean"},
      {"parameters as list", with_effect(R"({"name":"e","scopes":[],"parameters":[]})"),
       "invalid type: an array, expected a map"},
      {"scope info empty", with_scopes(R"({"Global":{}})"), ""},
      {"chain target without restriction", with_scopes(R"({"Unit":{"chain_targets":{"owner":{"scope":"Country"}}}})"),
       ""},
      {"chain target without scope", with_scopes(R"({"Unit":{"chain_targets":{"owner":{"restriction":"x"}}}})"),
       "missing field `scope`"},
      {"chain target to unknown scope", with_scopes(R"({"Unit":{"chain_targets":{"owner":{"scope":"Nation"}}}})"),
       unknown_scope_message("Nation")},
      {"scope info description twice", with_scopes(R"({"Unit":{"description":"a","description":"b"}})"),
       "duplicate field `description`"},
  });
}

TEST(GameDataReader, DocumentRules) {
  const std::string full = R"({"version":3,"triggers":{},"effects":{},"modifiers":{}})";
  // The version and the three entry maps are required, even if the maps are empty. After the
  // closing brace only whitespace may follow. The NUL is appended as a one-character std::string
  // because a literal "\0" would be taken as an empty C string and add nothing.
  run_cases({
      {"smallest document", full, ""},
      {"unknown top-level key", R"({"v2":true,"version":3,"triggers":{},"effects":{},"modifiers":{}})", ""},
      {"no version", R"({"triggers":{},"effects":{},"modifiers":{}})", "missing field `version`"},
      {"no triggers", R"({"version":3,"effects":{},"modifiers":{}})", "missing field `triggers`"},
      {"no effects", R"({"version":3,"triggers":{},"modifiers":{}})", "missing field `effects`"},
      {"no modifiers", R"({"version":3,"triggers":{},"effects":{}})", "missing field `modifiers`"},
      {"version twice", R"({"version":3,"version":3,"triggers":{},"effects":{},"modifiers":{}})",
       "duplicate field `version`"},
      {"transparent types not strings",
       R"({"version":3,"triggers":{},"effects":{},"modifiers":{},"transparent_block_types":[1]})",
       "invalid type: integer `1`, expected a string"},
      {"top level array", "[]", "invalid type: an array, expected the game database object"},
      {"trailing whitespace", full + " \t\r\n ", ""},
      {"trailing text", full + " x", "trailing characters"},
      {"second document", full + "{}", "trailing characters"},
      {"trailing NUL", full + std::string(1, '\0'), "trailing characters"},
  });
}

TEST(GameDataReader, SyntaxErrorsCarryAPosition) {
  // Covers empty input, input cut off inside an object, a number with a leading zero and a byte
  // that is not valid UTF-8. The wording of these errors is left open and only the position is
  // required; no text has a newline, so the line is 1.
  for (std::string_view text : {"", "{", "{\"version\":3,", "{\"version\":03}", "{\"a\":\"\xff\"}"}) {
    const GameDataParse parsed = parse_game_data(text);
    ASSERT_FALSE(parsed.ok()) << text;
    EXPECT_NE(parsed.error.find(" at line 1 column "), std::string::npos) << parsed.error;
  }
}

TEST(GameDataReader, ErrorsNameLineAndColumn) {
  struct Row {
    std::string text;
    std::string error;
  };
  const Row rows[] = {
      {"{\"version\":3,\n\"triggers\":{},\n\"effects\":{\"e\":{\"name\":\"e\",\"scopes\":[],\"name\":\"e\"}},\n"
       "\"modifiers\":{}}",
       "duplicate field `name` at line 3 column 49"},
      {"{\"version\":3,\n\"triggers\":{}}", "missing field `effects` at line 2 column 14"},
      {"{\"version\":3,\"triggers\":{},\"effects\":{},\"modifiers\":{}}\n\n  x",
       "trailing characters at line 3 column 3"},
      {"5", "invalid type: integer `5`, expected the game database object at line 1 column 1"},
      {"5 ", "invalid type: integer `5`, expected the game database object at line 1 column 1"},
      {"{\n  \"version\": -1}", "invalid value: integer `-1`, expected an unsigned 32-bit integer at line 2 column 15"},
  };
  for (const Row& row : rows) {
    const GameDataParse parsed = parse_game_data(row.text);
    // The error is compared whole here, position included, without going through message_of.
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error, row.error);
  }
}

// Fixes the values that fields take when their keys are absent. Changing a default changes the
// meaning of any document that leaves the key out, without causing a parse error.
TEST(GameDataReader, ModifierWithOnlyNameDescriptionAndScopesTakesTheDefaults) {
  const GameDataParse parsed = parse_game_data(
      R"({"version":3,"triggers":{},"effects":{},"modifiers":{"m":{"name":"m","description":"d","scopes":{"usage":["Country"]}}}})");
  // ASSERT is needed because parsed.data is dereferenced right after.
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  const HOI4Entity& m = parsed.data->modifiers.at("m");
  EXPECT_EQ(m.name, "m");
  EXPECT_EQ(m.description, "d");
  EXPECT_EQ(m.scopes.usage, std::vector<Scope>{Scope::Country});
  EXPECT_EQ(m.scopes.usage_restriction, "");
  // These two defaults are named enumerators rather than empty values, and they apply to a
  // modifier too, whatever map the entry sits in.
  EXPECT_EQ(m.block_type, BlockType::ValueEffect);
  EXPECT_EQ(m.stack_behaviour, StackBehaviour::Passthrough);
  EXPECT_FALSE(m.pushes_scope.has_value());
  EXPECT_TRUE(m.parameters.empty());
  EXPECT_TRUE(m.examples.empty());
  EXPECT_EQ(m.version_added, "");
  EXPECT_EQ(m.notes, "");
  EXPECT_EQ(m.vanilla_usage_count, 0u);
  EXPECT_FALSE(m.deprecated);
  EXPECT_FALSE(m.param_container);
}

TEST(GameDataReader, ReadValues) {
  const GameDataParse parsed = parse_game_data(R"({
    "version": 3,
    "triggers": {},
    "effects": {
      "a": {"name": "a", "scopes": ["Country", "State"], "pushes_scope": "Unknown", "vanilla_usage_count": 4294967295,
            "deprecated": true, "param_container": true, "examples": ["x = 1\ny = 2", ""],
            "parameters": {"p": {"type": "int / variable"}, "q": {"type": "bool", "value_type": "bool",
                                  "description": "d", "optional": true, "repeated": true}}},
      "b": {"name": "b", "scopes": {"usage": ["Country", "State"], "usage_restriction": ""}, "pushes_scope": null},
      "dup": {"name": "first", "scopes": []},
      "dup": {"name": "second", "scopes": []}
    },
    "modifiers": {},
    "scopes": {"Unit": {"chain_targets": {"owner": {"scope": "Country"}}}},
    "transparent_block_types": ["if", "limit", "if"]
  })");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  // A reference into parsed, which therefore has to live until the last check.
  const AllDataV2& data = *parsed.data;
  EXPECT_EQ(data.version, 3u);
  const HOI4Entity& a = data.effects.at("a");
  const HOI4Entity& b = data.effects.at("b");
  // The list form is shorthand: it yields the same usage and the same empty restriction as the
  // object form.
  EXPECT_EQ(a.scopes.usage, b.scopes.usage);
  EXPECT_EQ(a.scopes.usage_restriction, b.scopes.usage_restriction);
  // Unknown written in the document is kept as a value, whereas null in entry b leaves the
  // optional empty.
  EXPECT_EQ(a.pushes_scope, std::optional<Scope>(Scope::Unknown));
  EXPECT_FALSE(b.pushes_scope.has_value());
  EXPECT_EQ(a.vanilla_usage_count, 4294967295u);
  EXPECT_TRUE(a.deprecated);
  EXPECT_TRUE(a.param_container);
  // In the raw literal above, \n is a JSON escape that the parser turns into a real newline. The
  // empty example is kept.
  EXPECT_EQ(a.examples, (std::vector<std::string>{"x = 1\ny = 2", ""}));
  EXPECT_EQ(a.parameters.at("p").type, "int / variable");
  EXPECT_EQ(a.parameters.at("p").value_type, "");
  EXPECT_FALSE(a.parameters.at("p").optional);
  EXPECT_TRUE(a.parameters.at("q").optional);
  EXPECT_TRUE(a.parameters.at("q").repeated);
  // Map keys follow another rule than record fields: a repeated key is accepted and the later
  // entry replaces the earlier one, so a, b and dup make three effects.
  EXPECT_EQ(data.effects.at("dup").name, "second");
  EXPECT_EQ(data.effects.size(), 3u);
  EXPECT_EQ(data.scopes.at("Unit").chain_targets.at("owner").scope, Scope::Country);
  EXPECT_EQ(data.scopes.at("Unit").chain_targets.at("owner").restriction, "");
  EXPECT_EQ(data.scopes.at("Unit").description, "");
  // The list keeps its order and its repeated "if"; nothing is merged while reading.
  EXPECT_EQ(data.transparent_block_types, (std::vector<std::string>{"if", "limit", "if"}));
}

TEST(GameDataReader, OptionalTablesDefaultToEmpty) {
  // Version 0 loads as well, so the reader demands a number but does not compare it with 3.
  const GameDataParse parsed = parse_game_data(R"({"version":0,"triggers":{},"effects":{},"modifiers":{}})");
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  EXPECT_TRUE(parsed.data->scopes.empty());
  EXPECT_TRUE(parsed.data->transparent_block_types.empty());
}

TEST(GameDataReader, SpellingsOfTheEnumerations) {
  // Samples the names that the reader expects in `block_type` and `stack_behaviour`, here in the
  // direction from enumerator to text.
  EXPECT_EQ(block_type_name(BlockType::TriggerScope), "trigger_scope");
  EXPECT_EQ(block_type_name(BlockType::ValueEffect), "value_effect");
  EXPECT_EQ(block_type_name(BlockType::ScriptedEffect), "scripted_effect");
  EXPECT_EQ(stack_behaviour_name(StackBehaviour::Push), "push");
  EXPECT_EQ(stack_behaviour_name(StackBehaviour::Transparent), "transparent");
}

TEST(GameDataReaderDeathTest, FailedLoadStopsWithTheFatalMessage) {
  // In this style googletest starts the test binary again for the child instead of continuing from
  // a plain fork, which matters once other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The expected text is a regular expression, so the dot in the file name is escaped. All three
  // entry maps are missing, yet `triggers` is the one named because it is checked first. Column 13
  // is the closing brace of the 13-character document.
  EXPECT_DEATH(load_game_data("{\"version\":3}"),
               "Failed to parse hoi4_data_v2\\.json \xE2\x80\x94 file is malformed or missing: "
               "missing field `triggers` at line 1 column 13");
}

}  // namespace
}  // namespace qmk
