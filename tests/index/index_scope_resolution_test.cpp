/*
 * Checks how the scope of a script block is worked out from its key, the blocks around it and the
 * file it stands in. Surrounding blocks form a stack of frames, each with a scope and a
 * transparent flag; separate tests cover the start scope of a file, keywords such as ROOT and
 * PREV, and the fixed table of block keys. resolve_entry_scope brings these together with the game
 * database and optional name maps, and the order in which it asks its sources decides the result
 * when a key is known to several. Tests that need other data change a copy of the shared database.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/kind_map.h"
#include "index/records.h"
#include "index/scope_resolution.h"
#include "support/game_data_fixture.h"

namespace qmk {
namespace {

// Shared by the tests and returned as const; a test that needs other entries copies it first.
const AllDataV2& db() { return test::mini_game_data(); }

// Frames are listed from the outermost block to the innermost, so the last pair becomes the top of
// the stack. The bool of a pair is the transparent flag.
ScopeStack stack_of(std::initializer_list<std::pair<bool, Scope>> frames) {
  ScopeStack s;
  for (auto [t, sc] : frames) s.push_back(ScopeFrame{t, sc});
  return s;
}

// A folder counts only between slashes: "/common/aces/" is enough for Ace, while
// "common/aces/a.txt" has no slash before common and falls back to Global. Case counts too, so
// Common/Decisions is Global. A deeper folder can differ from its parent: ai_navy/taskforce is
// Country, ai_navy alone Global.
TEST(RootScopeForPath, Table) {
  const struct {
    const char* location;
    Scope scope;
  } cases[] = {
      {"file:///m/common/decisions/categories/a.txt", Scope::Country},
      {"file:///m/common/decisions/a.txt", Scope::Country},
      {"file:///m/common/abilities/a.txt", Scope::Character},
      {"file:///m/common/aces/a.txt", Scope::Ace},
      {"file:///m/common/units/a.txt", Scope::Global},
      {"file:///m/common/technology_tags/a.txt", Scope::TechnologyTags},
      {"file:///m/common/technologies/a.txt", Scope::Technologies},
      {"file:///m/common/ai_navy/taskforce/a.txt", Scope::Country},
      {"file:///m/common/ai_navy/a.txt", Scope::Global},
      {"file:///m/common/ai_strategy_plans/a.txt", Scope::Country},
      {"file:///m/common/on_actions/a.txt", Scope::OnActions},
      {"file:///m/Common/Decisions/a.txt", Scope::Global},
      {"file:///m/events/a.txt", Scope::Global},
      {"file:///m/history/countries/GER%20-%20Germany.txt", Scope::Country},
      {"file:///m/history/units/GER_1936.txt", Scope::Country},
      {"file:///m/history/states/1-France.txt", Scope::Global},
      // The first pattern of the list wins wherever in the path it occurs.
      {"file:///m/common/units/x/common/decisions/a.txt", Scope::Country},
      {"file:///m/common/aces/common/abilities/a.txt", Scope::Character},
      {"file:///m/history/units/common/ai_focuses/a.txt", Scope::Country},
      {"file:///m/history/countries/x/history/units/a.txt", Scope::Country},
      {"file:///m/history/common/on_actions/a.txt", Scope::OnActions},
      {"file:///m/common/history/states/a.txt", Scope::Global},
      {"/common/aces/", Scope::Ace},
      {"common/aces/a.txt", Scope::Global},
  };
  for (const auto& c : cases) EXPECT_EQ(root_scope_for_path(c.location), c.scope) << c.location;
}

// Two kinds of failure are kept apart. nullopt means the key is no scope keyword, so a caller can
// try other meanings; Unknown means it is one, but the scope it names cannot be told, as with PREV
// when only one frame exists.
TEST(ResolveScopeKeyword, Table) {
  // The transparent Unit frame is the top, so THIS gives Unit. It opened no scope of its own, so
  // PREV counts from State and gives Country, and a second PREV runs off the stack.
  const ScopeStack mixed = stack_of({{false, Scope::Country}, {false, Scope::State}, {true, Scope::Unit}});
  // ROOT needs an opaque frame, so the transparent Character at the bottom is passed over and
  // State is the answer.
  const ScopeStack transparent_bottom =
      stack_of({{true, Scope::Character}, {false, Scope::State}, {false, Scope::Unit}});
  const ScopeStack one = stack_of({{false, Scope::Country}});
  // With an opaque top each PREV goes down one frame: State, then Country, then Unknown.
  const ScopeStack opaque = stack_of({{false, Scope::Country}, {false, Scope::State}, {false, Scope::Unit}});
  const ScopeStack empty;
  // The Global frame stands for the top of the file. ROOT passes over it to Country, and a PREV
  // chain that comes down to it yields Unknown instead of Global.
  const ScopeStack global_top = stack_of({{false, Scope::Global}, {false, Scope::Country}, {false, Scope::State}});
  // Idea frames only enclose definitions, so ROOT passes over them as well as the Global one and
  // stops at Country.
  const ScopeStack idea_top = stack_of(
      {{false, Scope::Global}, {false, Scope::Idea}, {false, Scope::Idea}, {false, Scope::Country}, {false, Scope::State}});
  // With nothing but Global frames there is no better candidate, so ROOT falls back to Global.
  const ScopeStack global_alone = stack_of({{false, Scope::Global}, {true, Scope::Global}});
  const struct {
    const char* name;
    const ScopeStack& stack;
    const char* key;
    std::optional<Scope> scope;
  } cases[] = {
      {"THIS is the top frame, transparent or not", mixed, "THIS", Scope::Unit},
      {"ROOT is the lowest opaque frame", mixed, "ROOT", Scope::Country},
      // A transparent top keeps the scope the State frame opened: PREV is the one before it.
      {"PREV passes over the frame of the current scope", mixed, "PREV", Scope::Country},
      {"PREV beyond the stack", mixed, "PREVPREV", Scope::Unknown},
      {"lower-case prev", mixed, "prev", Scope::Country},
      {"PREV below an opaque top", opaque, "PREV", Scope::State},
      {"PREV twice", opaque, "PREVPREV", Scope::Country},
      {"PREV three times beyond the stack", opaque, "PREVPREVPREV", Scope::Unknown},
      {"five PREVs are no keyword", mixed, "PREVPREVPREVPREVPREV", std::nullopt},
      {"root skips a transparent bottom", transparent_bottom, "root", Scope::State},
      {"PREV with one frame", one, "PREV", Scope::Unknown},
      {"ROOT of an empty stack", empty, "ROOT", Scope::Global},
      {"ROOT passes over a Global file top", global_top, "ROOT", Scope::Country},
      {"ROOT passes over definition frames", idea_top, "ROOT", Scope::Country},
      {"ROOT of a Global top alone", global_alone, "ROOT", Scope::Global},
      {"THIS of an empty stack", empty, "THIS", Scope::Global},
      {"FROM", one, "FROM", Scope::Country},
      {"from.from names the sender's sender", one, "from.from", Scope::Unknown},
      {"FROM.owner", one, "FROM.owner", Scope::Country},
      {"FROM.capital_scope follows the country's link", one, "FROM.capital_scope", Scope::State},
      {"FROM three times", one, "FROM.FROM.FROM", Scope::Unknown},
      {"PREV reaching a Global file top", global_top, "PREVPREV", Scope::Unknown},
      {"FROM four times", one, "FROM.FROM.FROM.FROM", Scope::Unknown},
      {"FROMX is no keyword", one, "FROMX", std::nullopt},
      {"other keys", one, "owner", std::nullopt},
      {"THIS.owner is no keyword", one, "THIS.owner", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_scope_keyword(c.stack, c.key), c.scope) << c.name;
}

// Three-character keys can be country tags: GER, ger, Ab1 and Z99 count, but ab1 starts in lower
// case and holds a digit, A_b holds an underscore and 1AB starts with a digit. Fixed keys ignore
// case, as IDEAS shows, and must match in full: on_action is Country, on_actions is OnActions.
// Unknown stands for a key that fits neither.
TEST(BlockScopeForKey, Table) {
  const struct {
    const char* key;
    Scope scope;
  } cases[] = {
      {"IDEAS", Scope::Idea},           {"GER", Scope::Country},      {"ger", Scope::Country},
      {"Ab1", Scope::Country},          {"Z99", Scope::Country},      {"ab1", Scope::Unknown},
      {"A_b", Scope::Unknown},          {"1AB", Scope::Unknown},      {"", Scope::Unknown},
      {"on_action", Scope::Country},    {"on_actions", Scope::OnActions}, {"focus_tree", Scope::FocusTree},
      {"continuous_focus_palette", Scope::FocusTree}, {"focus", Scope::NationalFocus},
      {"every_state", Scope::State},    {"random_unit", Scope::Unit}, {"any_unit_leader", Scope::Character},
      {"music", Scope::MusicTrack},     {"music_station", Scope::MusicStation},
      {"hidden_ideas", Scope::HiddenIdeaCategory}, {"strategic_region", Scope::StrategicRegion},
      {"technology_categories", Scope::TechnologyCategories},
      {"technology_folders", Scope::TechnologyFolders},
      {"completion_reward_joint_originator", Scope::Country}, {"Limit", Scope::Country},
      {"whatever", Scope::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(block_scope_for_key(c.key), c.scope) << c.key;
}

// Name maps for the lookups that depend on definitions found in scripts. Entry contexts hold
// pointers to these members, so the object has to outlive them.
struct Maps {
  OccurrenceMap<EventTargetRecord> targets;
  KindMap<CharacterRecord> characters;
  KindMap<AchievementRecord> achievements;
  Maps() {
    targets.insert(SharedStr("my_target"),
                   {EventTargetRecord{"my_target", SharedStr("/f.txt"), {}, false, Scope::State}});
    // The scope is left at its default here. Such a target must not end the search, so the later
    // sources are still asked and the result is Unknown only because none of them knows the name.
    targets.insert(SharedStr("unknown_target"), {EventTargetRecord{"unknown_target", SharedStr("/f.txt"), {}}});
    characters.insert(SharedStr("GER_rommel"), LayeredValue(CharacterRecord{"GER_rommel", SharedStr("/c.txt")}));
    // This record and the next differ in their last member, 0 or 1, which separates an Achievement
    // from a Ribbon.
    achievements.insert(SharedStr("my_ach"), LayeredValue(AchievementRecord{"my_ach", SharedStr("/a.txt"), {}, 0}));
    achievements.insert(SharedStr("my_ribbon"),
                        LayeredValue(AchievementRecord{"my_ribbon", SharedStr("/a.txt"), {}, 1}));
  }
};

// A transparent frame usually repeats the scope around it: "if" under Country gives Country, and
// NOT on an empty stack gives Global. The modifiers keys are the exception, being transparent with
// a scope of their own, ModifierBag. Most rows fix which source may answer: on-action names count
// only directly inside an OnActions frame and in an on_actions file, and chain targets only from
// the scope that owns them, so owner works under State but not under Country.
TEST(ResolveEntryScope, Table) {
  static const Maps maps;
  // Only the location is given, so the map pointers are null and both flags false; keys that need
  // a map then find nothing.
  const EntryScopeContext plain{"file:///m/events/a.txt"};
  const EntryScopeContext on_actions{"file:///m/common/on_actions/a.txt"};
  const EntryScopeContext aces{"file:///m/common/aces/a.txt"};
  const EntryScopeContext with_maps{"file:///m/events/a.txt", &maps.targets, &maps.characters, &maps.achievements};
  // The first flag marks a list whose numeric keys are weights, so "123" gives Unknown here
  // instead of the State it gives as a state id.
  const EntryScopeContext weights{"file:///m/events/a.txt", nullptr, nullptr, nullptr, true, false};
  // The second flag makes a plain FROM mean the targeted state. It does not extend to FROM.FROM,
  // which stays Unknown.
  const EntryScopeContext targeted{"file:///m/events/a.txt", nullptr, nullptr, nullptr, false, true};

  const ScopeStack oa = stack_of({{false, Scope::OnActions}});
  const ScopeStack country = stack_of({{false, Scope::Country}});
  const ScopeStack state = stack_of({{false, Scope::State}});
  const ScopeStack empty;
  const ScopeStack global_top = stack_of({{false, Scope::Global}, {false, Scope::Country}, {false, Scope::State}});
  const ScopeStack idea_top = stack_of(
      {{false, Scope::Global}, {false, Scope::Idea}, {false, Scope::Idea}, {false, Scope::Country}, {false, Scope::State}});
  const ScopeStack global_alone = stack_of({{false, Scope::Global}, {true, Scope::Global}});

  const struct {
    const char* name;
    const ScopeStack& stack;
    const char* key;
    // A reference to one of the contexts above, so the same key can be tried with and without maps
    // or flags, as "123" and FROM are.
    const EntryScopeContext& ctx;
    ScopeFrame frame;
  } cases[] = {
      {"database transparent type", country, "if", plain, {true, Scope::Country}},
      {"transparent type ignores case", state, "LIMIT", plain, {true, Scope::State}},
      {"logical and", state, "and", plain, {true, Scope::State}},
      {"logical Or", state, "Or", plain, {true, Scope::State}},
      {"logical NOT on empty stack", empty, "NOT", plain, {true, Scope::Global}},
      {"on_actions inside on_actions", oa, "on_actions", on_actions, {false, Scope::Unknown}},
      {"on_actions at country level", country, "on_actions", on_actions, {false, Scope::OnActions}},
      {"On_Startup", oa, "On_Startup", on_actions, {false, Scope::Global}},
      {"character on-action", oa, "on_army_leader_daily", on_actions, {false, Scope::Character}},
      {"state on-action", oa, "on_naval_invasion", on_actions, {false, Scope::State}},
      {"daily on-action", oa, "on_daily_x", on_actions, {false, Scope::Country}},
      {"any other on_", oa, "on_foo", on_actions, {false, Scope::Country}},
      {"on without underscore goes on", oa, "on", on_actions, {false, Scope::Unknown}},
      {"onfoo goes on", oa, "onfoo", on_actions, {false, Scope::Unknown}},
      {"on_daily_x outside OnActions", country, "on_daily_x", on_actions, {false, Scope::Unknown}},
      {"on-action names only in on_actions files", oa, "on_startup", plain, {false, Scope::Unknown}},
      {"pushed scope from the database", country, "every_state", plain, {false, Scope::State}},
      {"pushed scope wins over the block table", state, "controller", plain, {false, Scope::Country}},
      {"event target with a scope", country, "my_target", with_maps, {false, Scope::State}},
      {"event target looked up lower-cased", country, "MY_TARGET", with_maps, {false, Scope::State}},
      {"event target without a scope goes on", country, "unknown_target", with_maps, {false, Scope::Unknown}},
      {"chain target of the current scope", state, "owner", plain, {false, Scope::Country}},
      {"chain target of another scope", country, "owner", plain, {false, Scope::Unknown}},
      {"modifiers", country, "modifiers", plain, {true, Scope::ModifierBag}},
      {"_modifiers", country, "_modifiers", plain, {true, Scope::ModifierBag}},
      {"unit_modifiers", country, "unit_modifiers", plain, {true, Scope::ModifierBag}},
      {"MODIFIERS is case-sensitive", country, "MODIFIERS", plain, {false, Scope::Unknown}},
      {"X_MODIFIERS is case-sensitive", country, "X_MODIFIERS", plain, {false, Scope::Unknown}},
      {"effect in aces", country, "effect", aces, {false, Scope::Country}},
      {"EFFECT in aces", country, "EFFECT", aces, {false, Scope::Unknown}},
      {"effect elsewhere", country, "effect", plain, {false, Scope::Unknown}},
      {"ROOT keyword", state, "ROOT", plain, {false, Scope::State}},
      {"custom achievement", country, "my_ach", with_maps, {false, Scope::Achievement}},
      {"custom ribbon", country, "my_ribbon", with_maps, {false, Scope::Ribbon}},
      {"achievement names are case-sensitive", country, "MY_ACH", with_maps, {false, Scope::Unknown}},
      {"fixed block key", country, "ideas", plain, {false, Scope::Idea}},
      {"country tag", state, "POL", plain, {false, Scope::Country}},
      {"character name", country, "GER_rommel", with_maps, {false, Scope::Character}},
      {"state id", country, "123", plain, {false, Scope::State}},
      {"weight", country, "123", weights, {false, Scope::Unknown}},
      {"not a number", country, "12a", plain, {false, Scope::Unknown}},
      {"from in a state-targeted list", country, "from", targeted, {false, Scope::State}},
      {"FROM in a state-targeted list", country, "FROM", targeted, {false, Scope::State}},
      {"FROM.FROM is not the target", country, "FROM.FROM", targeted, {false, Scope::Unknown}},
      {"FROM elsewhere", country, "FROM", plain, {false, Scope::Country}},
  };
  for (const auto& c : cases) {
    const ScopeFrame got = resolve_entry_scope(db(), c.stack, c.key, c.ctx);
    // Flag and scope are compared separately, so a failure shows which half of the frame is wrong.
    EXPECT_EQ(got.transparent, c.frame.transparent) << c.name;
    EXPECT_EQ(got.scope, c.frame.scope) << c.name;
  }
}

// With a null map the name lookup is left out and the key goes to the fixed block table, which
// knows ideas but not my_ach.
TEST(AchievementScopeOf, WithoutMapFallsBackToBlockKeys) {
  EXPECT_EQ(achievement_scope_of("ideas", nullptr), Scope::Idea);
  EXPECT_EQ(achievement_scope_of("my_ach", nullptr), Scope::Unknown);
}

}  // namespace
}  // namespace qmk

namespace qmk {
namespace {

TEST(ResolveEntryScope, PushedScopeComesBeforeBlockTable) {
  // A full copy, because the entry added below must not reach the database the other tests use.
  AllDataV2 data = db();
  HOI4Entity e;
  e.name = "ideas";
  e.pushes_scope = Scope::Country;
  // "ideas" is now known twice: as an effect that pushes Country and as a fixed block key for
  // Idea. The database must win, so Country is expected.
  data.effects["ideas"] = e;
  const ScopeStack stack = stack_of({{false, Scope::State}});
  const ScopeFrame got = resolve_entry_scope(data, stack, "ideas", EntryScopeContext{"file:///m/a.txt"});
  EXPECT_EQ(got.scope, Scope::Country);
  // The same call on the untouched database gives Idea, which proves that the added effect alone
  // caused the difference.
  EXPECT_EQ(resolve_entry_scope(db(), stack, "ideas", EntryScopeContext{"file:///m/a.txt"}).scope, Scope::Idea);
}

}  // namespace
}  // namespace qmk

namespace qmk {
namespace {

// The mini database without its names spelled with capitals, plus entries for
// the cases below.
AllDataV2 lower_case_db() {
  AllDataV2 data = db();
  data.triggers.erase("AND");
  data.effects.erase("LOG");
  data.effects.erase("XOR");
  // Triggers are looked up before effects, and the first entry found counts even if it pushes
  // nothing. Under State, ideas therefore skips the effect's Country and ends at the block table
  // with Idea.
  HOI4Entity hides;
  hides.name = "ideas";
  data.triggers["ideas"] = hides;  // no pushed scope: hides the effect's
  HOI4Entity pushes;
  pushes.name = "ideas";
  pushes.pushes_scope = Scope::Country;
  data.effects["ideas"] = pushes;
  // A link that exists but has no known scope still ends the search. Under Country, ideas thus
  // gives Unknown, although the block table would have answered Idea.
  data.scopes["Country"].chain_targets["ideas"] = ChainTarget{Scope::Unknown, ""};
  // Keys are lowered before links are searched, so this name can never be reached, neither as
  // Capital_Link nor as capital_link.
  data.scopes["Country"].chain_targets["Capital_Link"] = ChainTarget{Scope::State, ""};
  return data;
}

// Database names are stored in lower case and the key is folded to meet them, so CONTROLLER finds
// controller. The cases must give the same frames whether or not the database also holds a name
// with capitals.
TEST(ResolveEntryScope, DatabaseLookupsFoldCase) {
  const AllDataV2 lower = lower_case_db();
  AllDataV2 with_capitals = lower;
  HOI4Entity exact;
  exact.name = "Cap_Push";
  exact.pushes_scope = Scope::Unit;
  // A single name with capitals is the only difference between the two databases.
  with_capitals.triggers["Cap_Push"] = exact;
  const EntryScopeContext plain{"file:///m/events/a.txt"};
  const ScopeStack country = stack_of({{false, Scope::Country}});
  const ScopeStack state = stack_of({{false, Scope::State}});

  const struct {
    const char* name;
    const ScopeStack& stack;
    const char* key;
    ScopeFrame frame;
  } cases[] = {
      {"trigger's pushed scope", state, "controller", {false, Scope::Country}},
      {"trigger's pushed scope in capitals", state, "CONTROLLER", {false, Scope::Country}},
      {"effect's pushed scope, mixed case", country, "Every_State", {false, Scope::State}},
      {"pushed Unknown ends the search", country, "every_collection_element", {false, Scope::Unknown}},
      {"a trigger without pushed scope hides the effect's", state, "ideas", {false, Scope::Idea}},
      {"transparent type in capitals", country, "HIDDEN_EFFECT", {true, Scope::Country}},
      {"chain target in capitals", state, "OWNER", {false, Scope::Country}},
      {"chain target without a scope ends the search", country, "ideas", {false, Scope::Unknown}},
      {"a link spelled with capitals never matches", country, "Capital_Link", {false, Scope::Unknown}},
      {"nor does its lower-case form", country, "capital_link", {false, Scope::Unknown}},
  };
  // Both list elements need the same type: &lower is already a pointer to const, while the other
  // comes from a non-const object, hence the cast.
  for (const AllDataV2* data : {&lower, static_cast<const AllDataV2*>(&with_capitals)}) {
    for (const auto& c : cases) {
      const ScopeFrame got = resolve_entry_scope(*data, c.stack, c.key, plain);
      EXPECT_EQ(got, c.frame) << c.name << (data == &lower ? "" : " (names with capitals)");
    }
  }
  // A name spelled with capitals answers only to that spelling.
  EXPECT_EQ(resolve_entry_scope(with_capitals, country, "Cap_Push", plain), (ScopeFrame{false, Scope::Unit}));
  // The stored spelling is Cap_Push. This key differs from it, and folding the key cannot help
  // because no lower-case entry exists. The parentheses around the frame keep its comma from
  // splitting the macro's arguments.
  EXPECT_EQ(resolve_entry_scope(with_capitals, country, "cap_push", plain), (ScopeFrame{false, Scope::Unknown}));
  EXPECT_EQ(resolve_entry_scope(with_capitals, country, "CAP_PUSH", plain), (ScopeFrame{false, Scope::Unknown}));
}

// Folding has to cover the whole name, however long: 80 capital T's must reach the target stored
// as 80 small t's, and the exact spelling must still work.
TEST(ResolveEntryScope, LongEventTargetLookedUpLowerCased) {
  const std::string name(80, 't');
  OccurrenceMap<EventTargetRecord> targets;
  targets.insert(SharedStr(name), {EventTargetRecord{name, SharedStr("/f.txt"), {}, false, Scope::State}});
  // Keeps a pointer to targets, which therefore has to stay alive through the calls below; the
  // other maps stay null.
  const EntryScopeContext ctx{"file:///m/events/a.txt", &targets};
  const ScopeStack country = stack_of({{false, Scope::Country}});
  EXPECT_EQ(resolve_entry_scope(db(), country, std::string(80, 'T'), ctx).scope, Scope::State);
  EXPECT_EQ(resolve_entry_scope(db(), country, name, ctx).scope, Scope::State);
}

}  // namespace
}  // namespace qmk
