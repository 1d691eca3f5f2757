/*
 * Tests finding definitions and calls among script events, scripted effects and scripted triggers,
 * on small texts held in memory. The fixture registers two scan roots and then indexes five files,
 * which gives event a.1 both a game layer and a mod layer. The tests look up the definition at a
 * position, resolve a name to a layer, and list the calls into and out of a definition by reading
 * a parsed file beside the index. Call sites come back as ranges and are cut out of the source
 * text, so the tables state them as plain script. The last test needs no index.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/call_hierarchy/call_hierarchy.h"
#include "features/call_hierarchy/call_sites.h"
#include "index/scan_roots.h"
#include "index/symbol_index.h"
#include "parser/parser.h"
#include "scanner/incremental_update.h"

namespace qmk {
namespace {

// The game file and the first mod file share the relative path events/a.txt under different roots.
constexpr const char* kGameEvents = "/qmk_g/events/a.txt";
constexpr const char* kModEvents = "/qmk_w/events/a.txt";
constexpr const char* kOtherEvents = "/qmk_w/events/b.txt";
constexpr const char* kEffects = "/qmk_w/common/scripted_effects/e.txt";
constexpr const char* kTriggers = "/qmk_w/common/scripted_triggers/t.txt";

// The game's a.1 is overridden by the mod's; the game file's own layer stays.
const std::string kGameText =
    "\n"
    "country_event = {\n"
    "\tid = a.1\n"
    "\timmediate = { country_event = a.2 }\n"
    "}\n";

const std::string kModText =
    "country_event = {\n"
    "\tid = a.1\n"
    "\toption = { country_event = { id = a.2 days = 3 } }\n"
    "}\n"
    "\n"
    "news_event = {\n"
    "\tid = a.2\n"
    "\timmediate = { country_event = a.1 unit_leader_event = { id = a.1 } my_effect = yes has_war = yes my_effect = no }\n"
    "\toption = { country_event = { id = a.3 } news_event = \"a.1\" my_trigger = yes }\n"
    "}\n";

// Holds two definitions in one file, one of which fires itself, and a call under on_actions that
// no definition encloses.
const std::string kOtherText =
    "country_event = {\n"
    "\tid = b.1\n"
    "\timmediate = { country_event = a.1 }\n"
    "}\n"
    "country_event = {\n"
    "\tid = b.2\n"
    "\toption = { country_event = { id = a.1 } country_event = { id = b.2 days = 30 } }\n"
    "}\n"
    "on_actions = { on_startup = { effect = { country_event = a.1 } } }\n";

const std::string kEffectsText = "my_effect = {\n\tcountry_event = a.1\n}\n";
const std::string kTriggersText = "my_trigger = {\n\thas_war = yes\n}\n";

// The text a range covers, lines cut at line feeds.
std::string slice(const std::string& text, const LineColRange& r) {
  // Entry n is the offset at which line n begins, so line and column become an offset by one
  // addition. For "a\nbc" the entries are 0 and 2, and the range {1, 0, 1, 2} gives offset 2,
  // length 2 and the text "bc".
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') starts.push_back(i + 1);
  // The end column is exclusive. The range must lie within the text, because the line numbers
  // index the table unchecked.
  return text.substr(starts[r.start_line] + r.start_col,
                     starts[r.end_line] + r.end_col - (starts[r.start_line] + r.start_col));
}

// Keeps the order of the ranges, so comparing with an expected list also checks the order of the
// sites.
std::vector<std::string> slices(const std::string& text, const std::vector<LineColRange>& ranges) {
  std::vector<std::string> out;
  for (const auto& r : ranges) out.push_back(slice(text, r));
  return out;
}

class CallHierarchyTest : public ::testing::Test {
 protected:
  // The roots are in place before the first file is indexed. They are set by a free function and
  // not on the index, so TearDown empties them again to keep them out of later tests.
  void SetUp() override {
    set_scan_roots({"/qmk_g", "/qmk_w"});
    for (const auto& [path, text] : files()) update_index_from_text(index, path, *text);
  }
  void TearDown() override { set_scan_roots({}); }

  // The pointers refer to constants at namespace scope, so they stay valid after the returned
  // vector is gone. That is also why text_of can return a reference out of a temporary list.
  std::vector<std::pair<std::string, const std::string*>> files() const {
    return {{kGameEvents, &kGameText},
            {kModEvents, &kModText},
            {kOtherEvents, &kOtherText},
            {kEffects, &kEffectsText},
            {kTriggers, &kTriggersText}};
  }
  const std::string& text_of(const std::string& path) const {
    for (const auto& [p, text] : files())
      if (p == path) return *text;
    // A path outside the fixture stops the test with an exception, so a mistyped path cannot pass
    // as an empty file.
    throw std::invalid_argument(path);
  }
  std::shared_ptr<const ParsedFile> parse(const std::string& path) const {
    return std::make_shared<const ParsedFile>(parse_script(text_of(path)));
  }

  SymbolIndex index;
};

TEST_F(CallHierarchyTest, DefinitionUnderTheCursor) {
  struct Case {
    const char* name;
    const char* file;
    std::uint32_t line, col;
    std::optional<CallableDefinition> expected;
  };
  const CallableDefinition mod_a1{CallableKind::Event, "a.1", "country_event", kModEvents, {0, 0, 3, 1}};
  const CallableDefinition mod_a2{CallableKind::Event, "a.2", "news_event", kModEvents, {5, 0, 9, 1}};
  const Case cases[] = {
      {"start of the key", kModEvents, 0, 0, mod_a1},
      {"inside the body", kModEvents, 2, 5, mod_a1},
      {"end of the block", kModEvents, 3, 1, mod_a1},
      {"after the block", kModEvents, 3, 2, std::nullopt},
      {"between two definitions", kModEvents, 4, 0, std::nullopt},
      {"event of another key", kModEvents, 7, 3, mod_a2},
      {"overridden game layer", kGameEvents, 2, 2,
       CallableDefinition{CallableKind::Event, "a.1", "country_event", kGameEvents, {1, 0, 4, 1}}},
      {"before the game layer's start", kGameEvents, 0, 0, std::nullopt},
      {"scripted effect", kEffects, 1, 1,
       CallableDefinition{CallableKind::ScriptedEffect, "my_effect", "Scripted Effect", kEffects, {0, 0, 2, 1}}},
      {"scripted trigger", kTriggers, 0, 3,
       CallableDefinition{CallableKind::ScriptedTrigger, "my_trigger", "Scripted Trigger", kTriggers, {0, 0, 2, 1}}},
      {"file without definitions", "/qmk_w/common/ideas/x.txt", 0, 0, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(callable_at(index, c.file, c.line, c.col), c.expected) << c.name;
}

TEST_F(CallHierarchyTest, ResolvesTheLayerOfTheAskedFile) {
  // Without a file the mod's layer answers. A file that has its own layer of the name gets that
  // layer, and a file without one falls back to the layer in force.
  EXPECT_EQ(resolve_callable(index, "a.1")->file, kModEvents) << "layer in force";
  EXPECT_EQ(resolve_callable(index, "a.1", std::string_view(kGameEvents))->file, kGameEvents);
  EXPECT_EQ(resolve_callable(index, "a.1", std::string_view(kEffects))->file, kModEvents) << "file without a layer";
  EXPECT_EQ(resolve_callable(index, "my_trigger")->kind, CallableKind::ScriptedTrigger);
  // The name a.3 is called in the mod text but defined nowhere, and a call alone does not make it
  // resolvable.
  EXPECT_FALSE(resolve_callable(index, "a.3"));
}

// Incoming calls over two open documents (and the game file where it is named).
TEST_F(CallHierarchyTest, IncomingCallsPerEnclosingDefinition) {
  struct Caller {
    std::string from;
    std::string file;
    std::vector<std::string> sites;
  };
  struct Case {
    const char* target;
    std::vector<std::string> documents;
    std::vector<Caller> expected;
  };
  // A block call such as country_event = { id = a.1 } gives two sites, the whole statement and its
  // id line, while unit_leader_event gives only the id line. Callers are listed in the order of
  // the documents and, within one, of their definitions.
  const Case cases[] = {
      {"a.1",
       {kModEvents, kOtherEvents},
       {
           // a.1's own definition and id line are not a call; quoted values count.
           {"a.2", kModEvents, {"country_event = a.1", "id = a.1", "news_event = \"a.1\""}},
           // Each definition is its own caller; the on_actions call lies in none.
           {"b.1", kOtherEvents, {"country_event = a.1"}},
           {"b.2", kOtherEvents, {"country_event = { id = a.1 }", "id = a.1"}},
       }},
      {"a.2", {kModEvents, kOtherEvents}, {{"a.1", kModEvents, {"country_event = { id = a.2 days = 3 }", "id = a.2"}}}},
      // An event firing itself again is its own caller; its definition is not.
      {"b.2", {kOtherEvents}, {{"b.2", kOtherEvents, {"country_event = { id = b.2 days = 30 }", "id = b.2"}}}},
      // Scripted effects and triggers by their key with yes.
      {"my_effect", {kModEvents, kEffects}, {{"a.2", kModEvents, {"my_effect = yes"}}}},
      {"my_trigger", {kModEvents}, {{"a.2", kModEvents, {"my_trigger = yes"}}}},
      // The game file's calls lie in its own layer of a.1, not in the mod's.
      {"a.2", {kGameEvents}, {{"a.1", kGameEvents, {"country_event = a.2"}}}},
      {"b.1", {kModEvents, kOtherEvents}, {}},
      {"unknown", {kModEvents}, {}},
  };
  for (const Case& c : cases) {
    // The name "unknown" resolves to nothing, so a default definition stands in and receives the
    // name below. The search then still runs and has to come back empty.
    CallableDefinition target = resolve_callable(index, c.target).value_or(CallableDefinition{});
    target.name = c.target;
    std::vector<Caller> got;
    for (const std::string& document : c.documents)
      for (const CallerSites& caller : callers_in_document(index, target, document, *parse(document)))
        got.push_back({caller.from.name, caller.from.file, slices(text_of(document), caller.sites)});
    // Must come before the loop, which indexes the expected list by the size of the result. A
    // failure here ends the whole test, not just this case.
    ASSERT_EQ(got.size(), c.expected.size()) << c.target;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].from, c.expected[i].from) << c.target << " #" << i;
      EXPECT_EQ(got[i].file, c.expected[i].file) << c.target << " #" << i;
      EXPECT_EQ(got[i].sites, c.expected[i].sites) << c.target << " #" << i;
    }
  }
}

TEST_F(CallHierarchyTest, OutgoingCallsOfADefinition) {
  struct Callee {
    std::string to;
    std::string detail;
    std::vector<std::string> sites;
  };
  struct Case {
    const char* caller;
    const char* document;
    std::vector<Callee> expected;
  };
  // The detail describes the callee's own definition, not the key of the call: a.1 calls a.2
  // through country_event, yet the detail is news_event. Unlike incoming calls, a block call gives
  // one site here, the whole statement.
  const Case cases[] = {
      // Unknown callees (a.3, has_war), quoted ids and `= no` are dropped.
      {"a.2",
       kModEvents,
       {{"a.1", "country_event", {"country_event = a.1", "unit_leader_event = { id = a.1 }"}},
        {"my_effect", "Scripted Effect", {"my_effect = yes"}},
        {"my_trigger", "Scripted Trigger", {"my_trigger = yes"}}}},
      {"a.1", kModEvents, {{"a.2", "news_event", {"country_event = { id = a.2 days = 3 }"}}}},
      // The event firing itself is left out.
      {"b.2", kOtherEvents, {{"a.1", "country_event", {"country_event = { id = a.1 }"}}}},
      {"my_effect", kEffects, {{"a.1", "country_event", {"country_event = a.1"}}}},
      // The game file's layer of a.1 is walked.
      {"a.1", kGameEvents, {{"a.2", "news_event", {"country_event = a.2"}}}},
  };
  for (const Case& c : cases) {
    // Passing the document picks the layer that lies in it, so the caller's range fits the text
    // parsed below. Without it, a.1 would resolve to the mod's layer even for the game file.
    const auto caller = resolve_callable(index, c.caller, std::string_view(c.document));
    ASSERT_TRUE(caller) << c.caller;
    const auto got = callees_of(index, *caller, *parse(c.document));
    ASSERT_EQ(got.size(), c.expected.size()) << c.caller;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].to.name, c.expected[i].to) << c.caller << " #" << i;
      EXPECT_EQ(got[i].to.detail, c.expected[i].detail) << c.caller << " #" << i;
      EXPECT_EQ(slices(text_of(c.document), got[i].sites), c.expected[i].sites) << c.caller << " #" << i;
    }
  }
}

TEST(CallSites, EventCallForms) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  // Names match whole and with their case, so neither E.1 nor e.10 is a call of e.1. A call inside
  // a tagged block is not reported, nor is one in a comment.
  const Case cases[] = {
      {"x = { country_event = { id = e.1 days = 3 } }", {"country_event = { id = e.1 days = 3 }", "id = e.1"}},
      {"x = { state_event = { id = \"e.1\" } }", {"state_event = { id = \"e.1\" }", "id = \"e.1\""}},
      {"x = { operative_leader_event = { id = e.1 } }", {"id = e.1"}},
      {"x = { news_event = e.1 }", {"news_event = e.1"}},
      {"x = { country_event = E.1 }", {}},
      {"x = { country_event = { id = e.10 } }", {}},
      {"x = { rgb_tag = tag { country_event = e.1 } }", {}},
      // A top-level definition of the event is no call of it.
      {"country_event = { id = e.1 option = { country_event = e.1 } }", {"country_event = e.1"}},
      {"x = { country_event = { id = e.1 } }\n# country_event = e.1\n", {"country_event = { id = e.1 }", "id = e.1"}},
  };
  for (const Case& c : cases) {
    const ParsedFile parsed = parse_script(std::string(c.text));
    EXPECT_EQ(slices(c.text, find_event_calls(parsed, "e.1")), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace qmk
