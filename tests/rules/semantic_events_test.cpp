// Event ids, namespaces, references and definitions; namespace ownership.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "extract/scripted_definitions.h"
#include "index/index_kind.h"
#include "parser/parser.h"
#include "rules/events.h"
#include "support/index_fixture.h"
#include "support/rule_harness.h"

namespace qmk::test {
namespace {

// The name goes into the test name and must be unique. Each entry of messages_containing is a
// substring that some message must hold; it defaults to empty so that rows without a message check
// can leave it out.
struct Row {
  const char* name;
  const char* path;
  const char* text;
  std::vector<std::string> codes;  // expected codes in order
  std::vector<std::string> messages_containing = {};
};

// Returned by value, so each test gets its own index and may add to it without affecting the
// others.
IndexFixture make_index() {
  IndexFixture fx;
  // The file names matter, because a namespace counts as declared in time by file order within a
  // layer. late_ns in b.txt is too late for an event in a.txt but in time for c.txt. Across layers
  // the name does not decide: a mod's a.txt may use game_ns from z.txt, while the game's a.txt may
  // not use mod_ns although 0.txt sorts first. shared_ns is declared in both layers to test
  // ownership.
  fx.add(IndexKind::EventNamespace, "my_ns", "/mod/events/a.txt")
      .add(IndexKind::EventNamespace, "late_ns", "/mod/events/b.txt")
      .add(IndexKind::EventNamespace, "game_ns", "/game/events/z.txt")
      .add(IndexKind::EventNamespace, "mod_ns", "/mod/events/0.txt")
      .add(IndexKind::EventNamespace, "shared_ns", "/game/events/a.txt")
      .add(IndexKind::EventNamespace, "shared_ns", "/mod/events/b.txt")
      .add(IndexKind::Event, "my_ns.1", "/mod/events/a.txt")
      .add(IndexKind::LocalisationKey, "my_ns.1.t", "/mod/localisation/a.yml")
      .add(IndexKind::Sprite, "GFX_report_event_a", "/mod/interface/a.gfx");
  // Puts test.1.t, and not test.1.d, on the ignore list. The row ignored_localisation_keys uses
  // the first as title and the second as description, and expects a finding for the description
  // alone.
  fx.index().ignored_localisation_keys.insert(
      SharedStr("test.1.t"), LayeredValue<DefinitionRecord>(DefinitionRecord{"test.1.t", SharedStr("/game/localisation/ignored_loc_keys.txt"), {}}));
  const auto excludes_ai = [](ScriptedDefinitionRecord& r) { r.excludes_ai = true; };
  // Two flagged triggers, one of them stored in mixed case, show that the name is found in any
  // case: FLAGGED_Trigger reaches flagged_trigger. plain_trigger is the counterpart without the
  // flag, so an option calling it still counts as open to the AI.
  fx.add(IndexKind::ScriptedTrigger, "flagged_trigger", "/mod/common/scripted_triggers/a.txt", {}, excludes_ai)
      .add(IndexKind::ScriptedTrigger, "Written_Flagged", "/mod/common/scripted_triggers/a.txt", {}, excludes_ai)
      .add(IndexKind::ScriptedTrigger, "plain_trigger", "/mod/common/scripted_triggers/a.txt");
  return fx;
}

// Keeps order and repeats, so two equal findings give two equal codes. A diagnostic without a code
// becomes an empty string, fails the prefix test and is dropped, as is any code outside the QMK30
// group.
std::vector<std::string> codes_of(const std::vector<Diagnostic>& diagnostics) {
  std::vector<std::string> out;
  for (const Diagnostic& d : diagnostics) {
    const std::string code = d.code.value_or("");
    if (code.starts_with("QMK30")) out.push_back(code);
  }
  return out;
}

// The plain tests further down use the same suite name without deriving from this class. The
// table's cases are registered under the prefix Rows/, which keeps the two groups in separate
// suites.
class EventRuleTest : public ::testing::TestWithParam<Row> {};

TEST_P(EventRuleTest, Codes) {
  const Row& row = GetParam();
  IndexFixture fx = make_index();
  const auto diagnostics =
      run_rules_on(fx.index(), row.path, row.text, {.game_path = "/game", .scan_roots = {"/game", "/mod"}});
  // The full sequence must match, so an extra, missing or reordered QMK30 finding fails the row.
  EXPECT_EQ(codes_of(diagnostics), row.codes);
  // The search covers all diagnostics, including those codes_of leaves out, and one match per part
  // is enough. A part is not tied to a certain code or position.
  for (const std::string& part : row.messages_containing) {
    bool found = false;
    for (const Diagnostic& d : diagnostics) found = found || d.message.find(part) != std::string::npos;
    EXPECT_TRUE(found) << part;
  }
}

// An event of two unweighted options, the first with the given trigger block:
// QMK3017 unless that block restricts the first option to one side.
#define TWO_OPTIONS(ID, TRIGGER) \
  "country_event = { id = e." ID " title = my_ns.1.t option = { name = a " TRIGGER " } option = { name = b } }\n"

// A complete, quiet event body.
#define BODY " title = my_ns.1.t desc = my_ns.1.t option = { name = a } "

// In duplicate_ids the QMK3012 comes from declaring my_ns, which a.txt owns; of three events with
// the same id the first is quiet and the other two give QMK3011. By number, 1, 01 and 0001 are
// equal and 10 is not. Id 99999 passes and 100000 gives QMK3010, while a suffix of twenty nines
// counts as no valid integer and gives QMK3009. In ai_chance_counts the first event has three
// options of which just b lacks ai_chance, hence "1 of 3 option(s)".
INSTANTIATE_TEST_SUITE_P(
    Rows, EventRuleTest,
    ::testing::Values(
        Row{"declared_before", "/mod/events/a.txt", "add_namespace = my_ns\ncountry_event = { id = my_ns.1" BODY "}\n",
            {}},
        Row{"declared_later_in_file", "/mod/events/a.txt", "country_event = { id = my_ns.1" BODY "}\nadd_namespace = my_ns\n",
            {"QMK3008"},
            {"declared LATER in this file"}},
        Row{"declared_case_insensitive", "/mod/events/c.txt",
            "add_namespace = Other_NS\ncountry_event = { id = OTHER_ns.1" BODY "}\n", {}},
        Row{"declared_in_later_file", "/mod/events/a.txt", "country_event = { id = late_ns.1" BODY "}\n", {"QMK3008"},
            {"which is declared in 'b.txt'"}},
        Row{"declared_in_earlier_file", "/mod/events/c.txt", "country_event = { id = late_ns.1" BODY "}\n", {}},
        Row{"base_game_uses_mod_namespace", "/game/events/a.txt", "country_event = { id = mod_ns.1" BODY "}\n",
            {"QMK3008"},
            {"declared in mod file '0.txt'"}},
        Row{"mod_uses_game_namespace", "/mod/events/a.txt", "country_event = { id = game_ns.1" BODY "}\n", {}},
        Row{"not_declared", "/mod/events/a.txt", "country_event = { id = nope.1" BODY "}\n", {"QMK3008"},
            {"has not been declared"}},
        Row{"non_integer_suffix", "/mod/events/a.txt",
            "country_event = { id = my_ns.abc" BODY "}\ncountry_event = { id = my_ns.1.2" BODY "}\n"
            "country_event = { id = my_ns.-5" BODY "}\ncountry_event = { id = my_ns.99999999999999999999" BODY "}\n",
            {"QMK3009", "QMK3009", "QMK3009", "QMK3009"}},
        Row{"plus_suffix_and_large", "/mod/events/x.txt",
            "add_namespace = q\ncountry_event = { id = \"q.+5\"" BODY "}\ncountry_event = { id = q.100000" BODY
            "}\ncountry_event = { id = q.99999" BODY "}\n",
            {"QMK3010"}},
        Row{"no_id_checks", "/mod/events/x.txt",
            "country_event = { id = my_ns" BODY "}\ncountry_event = { id = .5" BODY "}\ncountry_event = { id = \"12.5\"" BODY
            "}\ncountry_event = { id = 12.x" BODY "}\n",
            {"QMK3009"}},
        Row{"call_outside_events", "/mod/common/decisions/x.txt", "country_event = { id = unknown_ns.1 days = 3 }\n",
            {"QMK3008"}},
        Row{"references_in_options", "/mod/common/decisions/x.txt",
            "a = { option = { country_event = missing.1 country_event = { id = missing.2 } } }\n"
            "immediate = { country_event = missing.3 }\n",
            {"QMK3008"}},
        // The game reads a namespace in any case and a suffix as a number.
        // The game's list of keys its localisation check passes over.
        Row{"ignored_localisation_keys", "/mod/events/x.txt",
            "add_namespace = e\ncountry_event = { id = e.1 title = test.1.t desc = test.1.d option = { name = a } }\n",
            {"QMK3019"},
            {"Event description localization key 'test.1.d'"}},
        Row{"reference_any_spelling_of_a_defined_id", "/mod/events/x.txt",
            "add_namespace = a\ncountry_event = { id = a.1 title = my_ns.1.t option = { name = x country_event = MY_NS.1 "
            "country_event = { id = my_ns.001 } news_event = \"My_Ns.+1\" } }\n",
            {}},
        Row{"reference_to_an_id_no_file_defines", "/mod/events/x.txt",
            "add_namespace = a\ncountry_event = { id = a.1 title = my_ns.1.t option = { name = x country_event = my_ns.10 "
            "country_event = { id = MY_NS.2 } news_event = other_ns.1 } }\n",
            {"QMK3022", "QMK3022", "QMK3022"},
            {"Event reference 'my_ns.10'", "Event reference 'MY_NS.2'", "Event reference 'other_ns.1'"}},
        Row{"reference_inside_event_option", "/mod/events/x.txt",
            "add_namespace = a\ncountry_event = { id = a.1 title = my_ns.1.t option = { name = x country_event = { id = "
            "a.2 } } }\n",
            {"QMK3022"},
            {"Event reference 'a.2'"}},
        Row{"contents", "/mod/events/x.txt",
            "add_namespace = e\ncountry_event = { id = e.1 option = { } }\n"
            "country_event = { id = e.2 title = missing.t desc = { text = nope } picture = GFX_nope option "
            "= { name = a } }\n",
            {"QMK3013", "QMK3016", "QMK3018", "QMK3020"}},
        // A hidden event shows no title or description, wherever "hidden" stands.
        Row{"hidden_event_texts_need_no_localisation", "/mod/events/x.txt",
            "add_namespace = e\ncountry_event = { id = e.1 hidden = yes title = missing.t desc = missing.d }\n"
            "country_event = { id = e.2 title = missing.t desc = missing.d hidden = yes }\n"
            "country_event = { id = e.3 hidden = no title = missing.t desc = missing.d option = { name = a } }\n"
            "country_event = { id = e.4 title = my_ns.1.t desc = missing.d option = { name = a } }\n",
            {"QMK3018", "QMK3019", "QMK3019"},
            {"Event title localization key 'missing.t'", "Event description localization key 'missing.d'"}},
        Row{"fields_of_nested_effects_are_not_the_events", "/mod/events/x.txt",
            "add_namespace = q\ncountry_event = { id = q.1" BODY
            "immediate = { add_ai_strategy = { type = befriend id = SPB } create_country_leader = { picture = GFX_nope "
            "} } }\ncountry_event = { id = q.2" BODY "immediate = { add_ai_strategy = { id = SPB } } }\n",
            {}},
        Row{"hidden_event_options_need_no_name", "/mod/events/x.txt",
            "add_namespace = e\ncountry_event = { id = e.1 hidden = yes option = { } }\n"
            "country_event = { id = e.2 option = { } hidden = yes }\n",
            {}},
        Row{"ai_chance_counts", "/mod/events/x.txt",
            "add_namespace = e\ncountry_event = { id = e.1 title = my_ns.1.t option = { name = a ai_chance = { base = 1 "
            "} } option = { name = b } option = { name = c ai_chance = { factor = 0 } } }\n"
            "country_event = { id = e.2 title = my_ns.1.t option = { name = a ai_chance = { factor = 0 } } option = { "
            "name = b } }\n"
            "country_event = { id = e.3 title = my_ns.1.t option = { name = a trigger = { is_ai = no } } option = { "
            "name = b } }\n"
            "country_event = { id = e.4 title = my_ns.1.t option = { name = a ai_chance = { base = 0 add = 5 } } "
            "option = { name = b } }\n",
            {"QMK3017", "QMK3017"},
            {"1 of 3 option(s)", "1 of 2 option(s)"}},
        Row{"trigger_key_any_case", "/mod/events/x.txt",
            "add_namespace = e\n" TWO_OPTIONS("1", "TRIGGER = { is_ai = no }")
                TWO_OPTIONS("2", "Trigger = { AND = { IS_AI = \"No\" } }")
                    TWO_OPTIONS("3", "trigger = { NOT = { is_ai = yes } }"),
            {}},
        Row{"trigger_not_restricting", "/mod/events/x.txt",
            "add_namespace = e\n" TWO_OPTIONS("1", "trigger = { is_ai = yes }")
                TWO_OPTIONS("2", "trigger = { OR = { is_ai = no } }") TWO_OPTIONS("3", "ai_trigger = { is_ai = no }")
                    TWO_OPTIONS("4", "trigger = { plain_trigger = yes }")
                        TWO_OPTIONS("5", "trigger = { unknown_trigger = yes }"),
            {"QMK3017", "QMK3017", "QMK3017", "QMK3017", "QMK3017"},
            {"2 of 2 option(s)"}},
        Row{"trigger_through_scripted_trigger", "/mod/events/x.txt",
            "add_namespace = e\n" TWO_OPTIONS("1", "trigger = { flagged_trigger = yes }")
                TWO_OPTIONS("2", "trigger = { FLAGGED_Trigger = yes }")
                    TWO_OPTIONS("3", "trigger = { Written_Flagged = yes }")
                        TWO_OPTIONS("4", "trigger = { limit = { flagged_trigger = yes } }"),
            {}},
        Row{"duplicate_ids", "/mod/events/x.txt",
            "add_namespace = my_ns\ncountry_event = { id = My_NS.1" BODY "}\ncountry_event = { id = my_ns.1" BODY
            "}\ncountry_event = { id = my_ns.1" BODY "}\n",
            {"QMK3012", "QMK3011", "QMK3011"},
            {"Duplicate event ID 'my_ns.1'"}},
        // The suffix is compared as a number, as the game numbers events.
        Row{"duplicate_ids_by_number", "/mod/events/x.txt",
            "add_namespace = my_ns\ncountry_event = { id = my_ns.1" BODY "}\ncountry_event = { id = my_ns.01" BODY
            "}\ncountry_event = { id = MY_NS.0001" BODY "}\ncountry_event = { id = my_ns.10" BODY "}\n",
            {"QMK3012", "QMK3011", "QMK3011"},
            {"Duplicate event ID 'my_ns.01'", "Duplicate event ID 'MY_NS.0001'"}},
        // Folders are whole components of the path below the scan root.
        Row{"events_folder_substring_elsewhere", "/mod/common/events/x.txt",
            "add_namespace = e\ncountry_event = { id = e.1 }\n", {}},
        Row{"events_old_folder", "/mod/events_old/x.txt", "add_namespace = e\ncountry_event = { id = e.1 }\n", {}},
        Row{"events_folder_in_root_path", "/game/events/x.txt", "add_namespace = e\ncountry_event = { id = e.1 }\n",
            {"QMK3016"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A trigger block gives the same answer written in the option and behind a
// scripted trigger whose record the extractor built from the same block.
TEST(EventRuleTest, HumanOnlyOptionInlineOrThroughScriptedTrigger) {
  // body is the inside of a trigger block, used once as a scripted trigger's definition and once
  // inline; human_only is the answer expected from both.
  struct Case {
    const char* body;
    bool human_only;
  };
  // NOT around is_ai = yes equals is_ai = no, and AND passes its child's restriction on. OR does
  // not, even with a single child.
  const Case cases[] = {{"is_ai = no", true},
                        {"NOT = { is_ai = yes }", true},
                        {"AND = { is_ai = no }", true},
                        {"is_ai = yes", false},
                        {"OR = { is_ai = no }", false}};
  for (const Case& c : cases) {
    // Wraps the body as a definition named shared_test and sends it through the real parser and
    // extractor, so the flag is computed and not assumed.
    const ParsedFile file = parse_script(std::string("shared_test = { ") + c.body + " }");
    ExtractorOutput<ScriptedDefinitionRecord> records;
    extract_scripted_definitions(items_of(file.items), file.text_view(), "/mod/common/scripted_triggers/t.txt",
                                 records);
    const bool excludes_ai = records.at("shared_test").excludes_ai;
    EXPECT_EQ(excludes_ai, c.human_only) << c.body;
    // A new index per case, so the shared_test of the previous case cannot answer for this one.
    IndexFixture fx = make_index();
    // Stores the extractor's own result and not the expected value, which makes the scripted form
    // below test the chain from definition to rule.
    fx.add(IndexKind::ScriptedTrigger, "shared_test", "/mod/common/scripted_triggers/t.txt", {},
           [&](ScriptedDefinitionRecord& r) { r.excludes_ai = excludes_ai; });
    // Neither option has a weight. If the first one is closed to the AI, just b is left and there
    // is nothing to weigh; otherwise both are open and one QMK3017 is expected.
    const std::vector<std::string> weighted_warning =
        c.human_only ? std::vector<std::string>{} : std::vector<std::string>{"QMK3017"};
    // First the block written in the option, then the call of shared_test. The surrounding event
    // is the same, so a difference in findings can come from the trigger form alone.
    for (const std::string trigger : {std::string("trigger = { ") + c.body + " }",
                                      std::string("trigger = { shared_test = yes }")}) {
      const std::string text = "add_namespace = e\ncountry_event = { id = e.1 title = my_ns.1.t option = { name = a " +
                               trigger + " } option = { name = b } }\n";
      EXPECT_EQ(codes_of(run_rules_on(fx.index(), "/mod/events/x.txt", text, {.scan_roots = {"/mod"}})),
                weighted_warning)
          << trigger;
    }
  }
}

TEST(EventRuleTest, MessagesAndRanges) {
  IndexFixture fx = make_index();
  // This short event breaks three rules at once: its number reaches the limit of 100000, nope is
  // declared nowhere, and the body has nothing but an id.
  const auto diagnostics = run_rules_on(fx.index(), "/mod/events/a.txt",
                                        "country_event = {\n  id = nope.100000\n}\n", {.scan_roots = {"/mod"}});
  const auto findings = findings_with_codes(diagnostics, {"QMK3010", "QMK3008", "QMK3016"});
  // Stops the test before the indexing below if a finding is missing.
  ASSERT_EQ(findings.size(), 3u);
  EXPECT_EQ(findings[0],
            (RuleFinding{"QMK3010", 0, 16, 2, 1,
                         "Event ID 'nope.100000' uses numeric ID 100000, which is >= 100000. This encroaches on other "
                         "namespace's internal ID range and may cause duplicate ID conflicts."}));
  EXPECT_EQ(findings[1],
            (RuleFinding{"QMK3008", 0, 16, 2, 1,
                         "Event ID 'nope.100000' uses namespace 'nope' which has not been declared. The event will not "
                         "be registered by the game (log error: 'Malformed token: nope.100000'). Add 'add_namespace = "
                         "nope' before any events using this namespace."}));
  // This finding marks the key and not the block: 13 is the length of country_event.
  EXPECT_EQ(findings[2].start_line, 0u);
  EXPECT_EQ(findings[2].end_character, 13u);
}

// Two ids are the same when their namespaces match ignoring case and their suffixes are equal as
// numbers, so 007, 7 and +7 agree. A suffix that is not a whole number is compared as text
// ignoring case; 2_a is therefore not cut down to 2. An id without a suffix matches another one
// without a suffix, but not ns.0.
TEST(EventRuleTest, SameEventId) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  // The list type is spelled out because a range-for cannot deduce an element type from nested
  // braces.
  for (const Case& c : std::initializer_list<Case>{
           {"nsb_news.1", "NSB_news.1", true},
           {"ns.007", "ns.7", true},
           {"ns.1", "ns.0001", true},
           {"Mine.01", "mINE.+1", true},
           {"ns.+7", "NS.7", true},
           {"ns.02_north", "NS.02_North", true},
           {"ns.1", "ns.10", false},
           {"ns.1", "other.1", false},
           {"ns.2_a", "ns.2", false},
           {"ns", "NS", true},
           {"ns", "ns.0", false},
       })
    EXPECT_EQ(same_event_id(c.a, c.b), c.same) << c.a << " " << c.b;
}

// The spellings of an id follow every write of the events map, and each
// index answers from its own map.
TEST(EventRuleTest, IdSpellingsFollowTheMap) {
  // Copies the spellings into plain strings so they can be compared with the expected lists. Order
  // counts in that comparison.
  const auto spellings = [](const KindMap<EventRecord>& map, std::string_view id) {
    std::vector<std::string> out;
    for (const SharedStr& s : event_id_spellings(map, id)) out.push_back(s.str());
    return out;
  };
  // Starts empty instead of from make_index, so the first step sees a map without events.
  IndexFixture fx;
  // A reference to the index's live map. The steps add through the fixture and remove directly on
  // the map, so both ways of writing have to show up in the answers.
  KindMap<EventRecord>& events = fx.index().events;
  // Runs the rules again on each call and counts the unresolved references to MY_NS.2. The event's
  // other findings are filtered out, so the result is 0 or 1.
  const auto missing_calls = [&] {
    const auto diagnostics = run_rules_on(
        fx.index(), "/mod/events/x.txt",
        "add_namespace = a\ncountry_event = { id = a.1 option = { name = x country_event = MY_NS.2 } }\n", {});
    return findings_with_codes(diagnostics, {"QMK3022"}).size();
  };
  // spelled is the expected list after write has run. std::function lets lambdas of different
  // types share one vector.
  struct Step {
    const char* what;
    std::function<void()> write;
    std::vector<std::string> spelled;
  };
  // The steps build on each other and must run in this order. The second one adds My_Ns.02, which
  // is listed before my_ns.2 although it came later. Once my_ns.2 is removed, the other spelling
  // alone must still answer for MY_NS.2.
  const std::vector<Step> steps{
      {"none yet", [] {}, {}},
      {"one added", [&] { fx.add(IndexKind::Event, "my_ns.2", "/mod/events/a.txt"); }, {"my_ns.2"}},
      {"another spelling added", [&] { fx.add(IndexKind::Event, "My_Ns.02", "/mod/events/b.txt"); },
       {"My_Ns.02", "my_ns.2"}},
      {"the first removed", [&] { events.remove("my_ns.2"); }, {"My_Ns.02"}},
      {"all removed", [&] { events.remove("My_Ns.02"); }, {}},
  };
  // After each write three views must agree: the list of spellings, the yes-or-no lookup and the
  // rule itself. An answer kept from before the write would fail the next step.
  for (const Step& step : steps) {
    step.write();
    EXPECT_EQ(spellings(events, "MY_NS.2"), step.spelled) << step.what;
    EXPECT_EQ(event_id_defined(events, "MY_NS.2"), !step.spelled.empty()) << step.what;
    EXPECT_EQ(missing_calls(), step.spelled.empty() ? 1u : 0u) << step.what;
  }

  // Two indexes written as often.
  IndexFixture a;
  IndexFixture b;
  // Each index gets exactly one write, so a result remembered by the number of writes alone would
  // be taken for the other index. Asking a and then b for the same id exposes such a mix-up.
  a.add(IndexKind::Event, "a_ns.1", "/mod/events/a.txt");
  b.add(IndexKind::Event, "b_ns.1", "/mod/events/b.txt");
  EXPECT_TRUE(event_id_defined(a.index().events, "A_NS.1"));
  EXPECT_FALSE(event_id_defined(b.index().events, "A_NS.1"));
  // Matches in spite of case and the leading zero, and returns the id as it was stored. The same
  // question to the other index must stay empty.
  EXPECT_EQ(spellings(b.index().events, "B_NS.01"), std::vector<std::string>{"b_ns.1"});
  EXPECT_TRUE(spellings(a.index().events, "B_NS.01").empty());
}

// A namespace declared in several files belongs to one of them, and the finding goes to the files
// that do not own it. Here a.txt owns my_ns, so the declaration in x.txt is reported and the one
// in a.txt is not.
TEST(DuplicateNamespaceRuleTest, OwnerDecides) {
  IndexFixture fx = make_index();
  const RuleRunOptions options{.scan_roots = {"/game", "/mod"}};
  auto findings = findings_with_codes(run_rules_on(fx.index(), "/mod/events/x.txt", "add_namespace = My_NS\n", options),
                                      {"QMK3012"});
  ASSERT_EQ(findings.size(), 1u);
  // The range covers the value alone: My_NS starts at character 16, after "add_namespace = ", and
  // its five letters end at 21. The message keeps the spelling of the file being checked.
  EXPECT_EQ(findings[0], (RuleFinding{"QMK3012", 0, 16, 0, 21,
                                      "Duplicate event namespace 'My_NS' (also declared in /mod/events/a.txt)"}));
  EXPECT_TRUE(findings_with_codes(run_rules_on(fx.index(), "/mod/events/a.txt", "add_namespace = my_ns\n", options),
                                  {"QMK3012"})
                  .empty());
  // The workspace layer owns a namespace the game declares too.
  EXPECT_TRUE(findings_with_codes(run_rules_on(fx.index(), "/mod/events/b.txt", "add_namespace = shared_ns\n", options),
                                  {"QMK3012"})
                  .empty());
  // The counterpart of the check above: the game's file loses shared_ns to the mod's b.txt. The
  // declaration sits inside another block here, which shows that nesting does not hide it.
  EXPECT_EQ(findings_with_codes(run_rules_on(fx.index(), "/game/events/a.txt", "x = { add_namespace = shared_ns }\n",
                                             options),
                                {"QMK3012"})
                .size(),
            1u);
  // None of these is a duplicate: 5 and yes are not taken as names, the key add_namespace is
  // matched with its exact case, and unknown has no other declaration in the index.
  for (const char* text : {"add_namespace = 5\n", "add_namespace = yes\n", "Add_Namespace = my_ns\n",
                           "add_namespace = unknown\n"})
    EXPECT_TRUE(
        findings_with_codes(run_rules_on(fx.index(), "/mod/events/x.txt", text, options), {"QMK3012"}).empty())
        << text;
}

}  // namespace
}  // namespace qmk::test
