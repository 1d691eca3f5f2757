/*
 * Checks what completion offers for a cursor position in localisation, adjacency, music, sound and
 * script documents. A table of cases is built by small helpers, and one test turns each into a
 * request and compares the answer. An answer has up to three parts: items for the context, a
 * shared list of triggers and effects for a scope, and a shared list of symbol names. Two further
 * tests cover a closed script and the JSON that joins the three parts in that order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "data/focus_filters.h"
#include "data/keywords.h"
#include "data/game_lookups.h"
#include "features/completion/completion_json.h"
#include "features/completion/completion_request.h"
#include "parser/parser.h"
#include "support/index_fixture.h"

namespace qmk {
namespace {

using test::IndexFixture;

// Number of items offered inside a localisation bracket. The extra 1 is the event target that the
// test adds to its index, so adding another one there changes this count.
constexpr std::size_t kBracketCount = SCOPE_KEYWORDS.size() + LOC_SCRIPTED_FUNCTIONS.size() + 1;

// One cursor position and the answer expected there. When null is set, no answer at all is
// expected and the fields after it are not looked at. When offered is empty, the answer must carry
// neither the scope list nor the symbols.
struct Case {
  const char* name;
  std::string uri;
  std::string text;
  std::uint32_t line;
  std::uint32_t character;
  bool null = false;
  std::vector<std::string> first_labels;  // the leading items, in order
  std::size_t count = 0;                  // number of leading items; 0: as many as first_labels
  std::optional<Scope> offered;           // scope of the shared triggers and effects, when attached
  bool open = true;
};

// Expects no answer, which differs from an answer with an empty item list, as a script position
// without parameters gives.
Case null_case(const char* name, std::string uri, std::string text, std::uint32_t line, std::uint32_t character) {
  Case c{name, std::move(uri), std::move(text), line, character, true, {}, 0, std::nullopt, true};
  return c;
}

// Leave count at 0 when the labels are the complete list. Give it when the list goes on after
// them, as for brackets, where three labels are checked out of kBracketCount.
Case items_case(const char* name, std::string uri, std::string text, std::uint32_t line, std::uint32_t character,
                std::vector<std::string> labels, std::size_t count = 0, std::optional<Scope> offered = {}) {
  return Case{name, std::move(uri), std::move(text), line, character, false, std::move(labels), count, offered};
}

// The parameters are the complete list of context items, because count stays 0. An empty list
// therefore asserts that only the shared lists are offered.
Case script_case(const char* name, std::string uri, std::string text, std::uint32_t line, std::uint32_t character,
                 std::vector<std::string> parameters, Scope offered) {
  return Case{name, std::move(uri), std::move(text), line, character, false, std::move(parameters), 0, offered};
}

// Lines and characters count from 0, and characters are UTF-16 units. Each case gets its own copy
// of the strings below, so the returned vector does not depend on these locals.
std::vector<Case> cases() {
  const std::string loc = "file:///m/localisation/english/a_l_english.yml";
  const std::string adj = "file:///m/map/adjacencies.csv";
  const std::string rules = "file:///m/common/adjacency_rules/adjacency_rules.txt";
  const std::string asset = "file:///m/music/a.asset";
  const std::string station = "file:///m/music/radio.txt";
  const std::string sound = "file:///m/sound/a.txt";
  const std::string decisions = "file:///m/common/decisions/d.txt";
  const std::vector<std::string> bracket = {"ROOT", "PREV", "THIS"};
  // The order matters, since labels are compared one by one from the front.
  const std::vector<std::string> rule_keys = {"name",   "required_provinces", "is_disabled", "icon",
                                              "contested", "friend",          "enemy",       "neutral"};
  // The ninth field, MY_RULE, covers columns 18 to 24 and the semicolon after it is column 25. A
  // cursor from 18 to 25 is therefore still in the field, and 26 is the first position in the
  // tenth.
  const std::string adj_line = "1;2;sea;3;4;5;6;7;MY_RULE;x";
  return {
      items_case("loc: behind an open bracket", loc, "l_english:\n k:0 \"Hi [Root.Get\"\n", 1, 14, bracket,
                 kBracketCount),
      null_case("loc: bracket closed before the cursor", loc, " k:0 \"[Root.GetName] x\"\n", 0, 22),
      null_case("loc: no bracket on the line", loc, " k:0 \"x\"\n", 0, 6),
      null_case("loc: line past the last", loc, " k:0 \"[x\"\n", 1, 0),
      null_case("loc: character 0", loc, "[x\n", 0, 0),
      items_case("loc: later bracket reopens", loc, "[a] [b", 0, 6, bracket, kBracketCount),
      null_case("loc: astral character counts two (before the bracket)", loc, "\xF0\x9F\x98\x80[x", 0, 2),
      items_case("loc: astral character counts two (after the bracket)", loc, "\xF0\x9F\x98\x80[x", 0, 3, bracket,
                 kBracketCount),
      items_case("loc: lone carriage return ends a line", loc, "a\rb [x", 1, 4, bracket, kBracketCount),
      null_case("loc: not open", loc, "", 0, 0),

      items_case("adjacency table: ninth field", adj, adj_line, 0, 20, {"STRAIT"}),
      items_case("adjacency table: on the semicolon after the ninth field", adj, adj_line, 0, 25, {"STRAIT"}),
      items_case("adjacency table: start of the ninth field", adj, adj_line, 0, 18, {"STRAIT"}),
      null_case("adjacency table: tenth field", adj, adj_line, 0, 26),
      null_case("adjacency table: first field", adj, adj_line, 0, 0),
      null_case("adjacency table: too few fields", adj, "1;2;3", 0, 50),
      items_case("adjacency table: non-ASCII before the field", adj, "\xC3\xA9;2;3;4;5;6;7;8;R", 0, 16, {"STRAIT"}),
      null_case("adjacency table: byte column would be the field before", adj, "\xC3\xA9;2;3;4;5;6;7;8;R", 0, 15),
      items_case("adjacency table: any name ending like the table", "file:///x/not_adjacencies.csv", adj_line, 0, 20,
                 {"STRAIT"}),

      items_case("rules file: outside every block", rules, "", 0, 0, {"adjacency_rule"}),
      items_case("rules file: adjacency_rule block", rules, "adjacency_rule = {\n\t\n}\n", 1, 1, rule_keys),
      items_case("rules file: key in capitals", rules, "ADJACENCY_RULE = {  }\n", 0, 18, rule_keys),
      items_case("rules file: friend block", rules, "adjacency_rule = { friend = {  } }\n", 0, 30,
                 {"army", "navy", "submarine", "trade"}),
      items_case("rules file: other block falls through to scripts", rules,
                 "adjacency_rule = { required_provinces = {  } }\n", 0, 42, {}, 0, Scope::Global),
      items_case("rules file: line past the end", rules, "adjacency_rule = { }\n", 7, 0, {"adjacency_rule"}),

      items_case("asset: outside every block", asset, "", 0, 0, {"music", "sound", "soundeffect", "falloff", "category"}),
      items_case("asset: music block", asset, "music = {  }\n", 0, 10, {"name", "file", "volume"}),
      items_case("station: outside every block", station, "x = 1\n", 1, 0, {"music", "music_station"}),
      items_case("station: music block", station, "music = {  }\n", 0, 10, {"song", "chance"}),
      items_case("station: chance block", station, "music = { chance = {  } }\n", 0, 21,
                 {"factor", "add", "base", "modifier"}),
      items_case("station: modifier block", station, "chance = { modifier = {  } }\n", 0, 24,
                 {"factor", "add", "base"}),
      items_case("sound folder: outside every block", sound, "", 0, 0, {"sound", "soundeffect", "falloff", "category"}),
      items_case("sound folder: sound block, mixed case", sound, "Sound = {  }\n", 0, 10,
                 {"name", "file", "always_load", "volume"}),

      items_case("script: colour block", decisions, "x = { color = {  } }\n", 0, 15, {"rgb", "hsv"}),
      items_case("script: color_ui block", decisions, "color_ui = {  }\n", 0, 12, {"rgb", "hsv"}),
      items_case("script: search filters", decisions, "search_filters = {  }\n", 0, 18, {"FOCUS_FILTER_POLITICAL"},
                 FOCUS_FILTERS.size() + 1),
      items_case("script: search filters in capitals", decisions, "SEARCH_FILTERS = { x }\n", 0, 19,
                 {"FOCUS_FILTER_POLITICAL"}, FOCUS_FILTERS.size() + 1),
      script_case("script: parameters of the enclosing effect", decisions, "create_wargoal = {  }\n", 0, 18,
                  {"expire", "generator", "target", "type"}, Scope::Global),
      script_case("script: parameters through an unknown block", decisions, "create_wargoal = { my_block = {  } }\n",
                  0, 31, {"expire", "generator", "target", "type"}, Scope::Global),
      script_case("script: no parameters inside a transparent block", decisions,
                  "create_wargoal = { limit = {  } }\n", 0, 28, {}, Scope::Global),
      script_case("script: state scope", decisions, "any_state = {  }\n", 0, 13, {}, Scope::State),
      script_case("script: focus tree offers the country lists", "file:///m/common/national_focus/f.txt",
                  "focus_tree = {  }\n", 0, 14, {}, Scope::Country),
      items_case("script: national focus offers its parameters and the country lists",
                 "file:///m/common/national_focus/f.txt", "focus_tree = { focus = {  } }\n", 0, 24, {},
                 find_entity("focus")->parameters.size(), Scope::Country),
      script_case("script: technologies offer the country lists", "file:///m/common/technologies/t.txt", "", 0, 0, {},
                  Scope::Country),
      script_case("script: on actions offer the global lists", "file:///m/common/on_actions/o.txt",
                  "on_actions = {  }\n", 0, 15, {}, Scope::Global),
      script_case("script: outside every block", decisions, "a = 1\n", 0, 0, {}, Scope::Country),
      items_case("script: byte-order mark counted on line 0", decisions, "\xEF\xBB\xBF" "color = { }  ", 0, 12,
                 {"rgb", "hsv"}),
      script_case("script: byte-order mark, one past the block", decisions, "\xEF\xBB\xBF" "color = { }  ", 0, 13,
                  {}, Scope::Country),
      items_case("script: byte-order mark only shifts line 0", decisions, "\xEF\xBB\xBF\ncolor = { }  ", 1, 11,
                 {"rgb", "hsv"}),
      script_case("script: position past the text", decisions, "every_state = { }\n", 5, 3, {}, Scope::Country),
  };
}

TEST(CompletionContexts, ContextAndItemsFromTextAndCursor) {
  IndexFixture fx;
  // One name for each context that reads the index. They supply the STRAIT label and the extra 1
  // in the bracket and focus filter counts, so those expectations must change along with these
  // entries.
  fx.add(IndexKind::AdjacencyRule, "STRAIT", "/m/map/adjacency_rules.txt")
      .add(IndexKind::EventTarget, "tgt", "/m/events/e.txt")
      .add(IndexKind::Sprite, "GFX_FOCUS_FILTER_MINE", "/m/interface/f.gfx");
  // Kept in a shared pointer because the test later compares pointers: the answer must pass on
  // this very list and not a copy with equal contents.
  const auto symbols = std::make_shared<const SymbolCompletionList>(
      SymbolCompletionList{{"my_idea", CompletionItemKind::Constant, "Idea (x)", std::nullopt}});
  for (const Case& c : cases()) {
    const auto text = std::make_shared<const std::string>(c.text);
    // The helpers leave open at true, so an empty text in a .yml case is what marks a document
    // that is not open. The ending has to be checked, because empty scripts, asset files and rules
    // files in the table are open documents.
    const bool open = c.open && !(c.text.empty() && c.uri.ends_with(".yml"));
    // The parse callback captures text by reference, which is fine as the request and the text
    // both last for this one iteration. The file name is compared with the end of the uri, so
    // "not_adjacencies.csv" is treated as the table as well.
    const CompletionRequest request{c.uri,
                                    Position{c.line, c.character},
                                    open ? text : nullptr,
                                    [&]() { return std::make_shared<const ParsedFile>(parse_script(text)); },
                                    "adjacencies.csv",
                                    fx.index(),
                                    symbols};
    const auto answer = compute_completions(request);
    // Null cases end here, before anything reads the answer.
    if (c.null) {
      EXPECT_FALSE(answer) << c.name;
      continue;
    }
    ASSERT_TRUE(answer) << c.name;
    // A count of 0 stands for the number of labels given, so a case with no labels and no count
    // expects an empty item list.
    const std::size_t count = c.count ? c.count : c.first_labels.size();
    EXPECT_EQ(answer->items.size(), count) << c.name;
    // Bounded by both lists, so an answer that is too short fails the count check above without
    // being read past its end.
    for (std::size_t i = 0; i < c.first_labels.size() && i < answer->items.size(); ++i)
      EXPECT_EQ(answer->items[i].label, c.first_labels[i]) << c.name << " " << i;
    if (c.offered) {
      // Compares pointers: the answer must refer to the one list kept for that scope. The message
      // tells a wrong scope from a missing list.
      EXPECT_EQ(answer->scope_items, scope_completion_items(*c.offered))
          << c.name << ": " << (answer->scope_items ? "other scope" : "no scope lists");
      EXPECT_EQ(answer->symbols, symbols) << c.name;
    } else {
      // Contexts with a fixed set of words, such as a colour block or a rules file, must not be
      // mixed with the script lists.
      EXPECT_FALSE(answer->scope_items) << c.name;
      EXPECT_FALSE(answer->symbols) << c.name;
    }
  }
}

// With neither text nor parsed file there is no cursor context, so the answer falls back to the
// Global lists. An open script with the cursor outside every block gets the Country lists instead,
// as the table above shows.
TEST(CompletionContexts, ClosedScriptDocumentGetsTheGlobalListsAndNames) {
  IndexFixture fx;
  // Empty on purpose: the answer must still pass on this list and not drop it for having no
  // entries.
  const auto symbols = std::make_shared<const SymbolCompletionList>();
  const CompletionRequest request{"file:///m/common/decisions/d.txt", Position{0, 0}, nullptr,
                                  [] { return std::shared_ptr<const ParsedFile>(); }, "adjacencies.csv", fx.index(),
                                  symbols};
  const auto answer = compute_completions(request);
  ASSERT_TRUE(answer);
  EXPECT_TRUE(answer->items.empty());
  EXPECT_EQ(answer->scope_items, scope_completion_items(Scope::Global));
  EXPECT_EQ(answer->symbols, symbols);
}

TEST(CompletionContexts, AnswerJsonJoinsTheThreeListsInOrder) {
  IndexFixture fx;
  // The second label ends in a byte that is not valid UTF-8, to check that such a name still gives
  // JSON that can be parsed.
  const auto symbols = std::make_shared<const SymbolCompletionList>(SymbolCompletionList{
      {"my_idea", CompletionItemKind::Constant, "Idea (x)", std::string("Defined in a.txt")},
      {"bad\xFF", CompletionItemKind::Struct, "Event Target", std::nullopt}});
  // At column 18 the cursor is just behind the opening brace, so the four parameters of
  // create_wargoal are the context items and all three parts of the answer are filled.
  const auto text = std::make_shared<const std::string>("create_wargoal = {  }\n");
  const CompletionRequest request{"file:///m/common/decisions/d.txt", Position{0, 18}, text,
                                  [&] { return std::make_shared<const ParsedFile>(parse_script(text)); },
                                  "adjacencies.csv", fx.index(), symbols};
  const auto answer = compute_completions(request);
  ASSERT_TRUE(answer);
  // Symbols are turned into JSON text separately and joined in later, so one list can serve many
  // answers without being written again. Asking twice for the same list must return the same
  // stored text.
  SymbolItemsJsonCache cache;
  const auto names = cache.get(answer->symbols);
  EXPECT_EQ(cache.get(answer->symbols), names);  // written once per list
  const auto json = nlohmann::json::parse(completion_answer_json(*answer, *names));
  ASSERT_TRUE(json.is_array());
  // Needed before the size is read, since an answer may have no scope list.
  ASSERT_TRUE(answer->scope_items);
  const std::size_t scope_count = answer->scope_items->items.size();
  // Four parameters come first, then the scope items, then the two symbols. The scope items
  // therefore take indexes 4 to 3 + scope_count, and the first symbol is at 4 + scope_count.
  ASSERT_EQ(json.size(), 4 + scope_count + 2);
  EXPECT_EQ(json[0]["label"], "expire");
  EXPECT_EQ(json[0]["kind"], 10);
  EXPECT_EQ(json[0]["detail"], "Type: int \xC2\xB7 optional");
  EXPECT_EQ(json[0]["sortText"], "0_expire");
  EXPECT_EQ(json[3]["label"], "type");
  // Triggers stand before effects within the scope list, so its first entry is a trigger and its
  // last an effect.
  EXPECT_EQ(json[4]["detail"], "Trigger");
  EXPECT_EQ(json[3 + scope_count]["detail"], "Effect");
  // Compares the whole object, so an extra key would fail as well. The kind is written as its
  // protocol number, 21 for Constant.
  EXPECT_EQ(json[4 + scope_count],
            nlohmann::json::parse(R"j({"label":"my_idea","kind":21,"detail":"Idea (x)","documentation":"Defined in a.txt"})j"));
  // The invalid byte is written as the replacement character U+FFFD, and the rest of the label is
  // kept.
  EXPECT_EQ(json.back()["label"], "bad\xEF\xBF\xBD");

  // Context lists alone, and an empty symbol text.
  CompletionAnswer bare{{CompletionItem{"rgb", CompletionItemKind::Keyword, "RGB Color Format", {}, {}}}, nullptr,
                        nullptr};
  // Fields without a value are left out and not written as null. With nothing after the context
  // items there must be no stray comma, and an answer with no parts at all still gives a valid
  // empty array.
  EXPECT_EQ(completion_answer_json(bare, ""), R"([{"label":"rgb","kind":14,"detail":"RGB Color Format"}])");
  EXPECT_EQ(completion_answer_json(CompletionAnswer{}, ""), "[]");
}

}  // namespace
}  // namespace qmk
