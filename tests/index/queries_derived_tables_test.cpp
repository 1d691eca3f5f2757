/*
 * Checks the tables derived from the symbol index: the kind of each name, the completion items and
 * the set of known keys. The first tests call one builder at a time on a small fixture and compare
 * its result with worked rows. The last ones run the whole refresh through FakeServer, whose cells
 * hold the published tables. Builders read the index as it is when called, so a later add shows up
 * only after another build or refresh.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "index/derived_tables.h"
#include "support/index_fixture.h"

namespace qmk {
namespace {

using test::IndexFixture;
using K = IndexKind;
using CK = CompletionItemKind;

// Gives an empty optional for a missing name, so that a test can tell absence from a wrong kind in
// one comparison.
std::optional<K> kind_of(const KindTable& table, std::string_view name) {
  auto it = table.find(std::string(name));
  if (it == table.end()) return std::nullopt;
  return it->second;
}

TEST(KindTableTest, EachPassGivesItsCode) {
  // The rows all expect the record's own kind back. Kinds that leave nothing in the table are
  // covered by the next test.
  struct Case {
    K kind;
    K expected;
  };
  const Case cases[] = {
      {K::LeaderAbility, K::LeaderAbility},
      {K::AceModifier, K::AceModifier},
      {K::Achievement, K::Achievement},
      {K::AiArea, K::AiArea},
      {K::AiStrategyPlan, K::AiStrategyPlan},
      {K::Building, K::Building},
      {K::Character, K::Character},
      {K::NationalFocus, K::NationalFocus},
      {K::Idea, K::Idea},
      {K::Portrait, K::Portrait},
      {K::Resource, K::Resource},
      {K::Sprite, K::Sprite},
      {K::StateCategory, K::StateCategory},
      {K::Terrain, K::Terrain},
      {K::UnitType, K::UnitType},
      {K::Technology, K::Technology},
      {K::BalanceOfPower, K::BalanceOfPower},
      {K::Decision, K::Decision},
      {K::TextColour, K::TextColour},
      {K::SubIdeology, K::SubIdeology},
      {K::Event, K::Event},
      {K::ScriptedTrigger, K::ScriptedTrigger},
      {K::ScriptedEffect, K::ScriptedEffect},
      {K::ScriptedLocalisation, K::ScriptedLocalisation},
      {K::Ideology, K::Ideology},
      {K::Trait, K::Trait},
      {K::CustomModifier, K::CustomModifier},
      {K::MusicAsset, K::MusicAsset},
      {K::MusicStation, K::MusicStation},
      {K::Song, K::Song},
      {K::Sound, K::Sound},
      {K::SoundEffect, K::SoundEffect},
      {K::SoundFalloff, K::SoundFalloff},
      {K::SoundCategory, K::SoundCategory},
      {K::AdjacencyRule, K::AdjacencyRule},
      {K::CountryTag, K::CountryTag},
      {K::DivisionTemplate, K::DivisionTemplate},
      {K::Fleet, K::Fleet},
      {K::EventNamespace, K::EventNamespace},
      {K::TechnologyCategory, K::TechnologyCategory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(index_kind_code(c.kind)));
    // A new fixture for each row, so no earlier record can supply the entry and the size check
    // stays exact.
    IndexFixture fx;
    fx.add(c.kind, "name", "/mod/a.txt");
    const KindTable table = build_kind_table(fx.index());
    // A decision also brings its category (here the empty text).
    EXPECT_EQ(table.size(), c.kind == K::Decision ? 2u : 1u);
    EXPECT_EQ(kind_of(table, "name"), c.expected);
  }
}

TEST(KindTableTest, KindsNeverInTheTable) {
  IndexFixture fx;
  // Six kinds, a continent and a modifier mapping share one index. Adding any of them to the table
  // would make the single check below fail.
  fx.add(K::Variable, "v", "/mod/a.txt")
      .add(K::EventTarget, "t", "/mod/a.txt")
      .add(K::StrategicRegion, "1", "/mod/a.txt")
      .add(K::Province, "2", "/mod/a.txt")
      .add(K::State, "3", "/mod/a.txt")
      .add(K::LocalisationKey, "loc", "/mod/a.yml")
      .add_continent("europe", "/mod/a.txt")
      .add_modifier_mapping("mod_x", "loc");
  EXPECT_TRUE(build_kind_table(fx.index()).empty());
}

// A name indexed in several kinds keeps the code of the later pass.
TEST(KindTableTest, LaterPassWins) {
  // fill builds the clash and name is the one entry looked up; other entries in the table are not
  // checked here.
  struct Case {
    const char* label;
    std::function<void(IndexFixture&)> fill;
    const char* name;
    std::optional<K> expected;
  };
  // Makes a hook that sets a decision's category. The inner lambda copies the pointer because it
  // runs after this call has returned, when the parameter c is gone; the literals passed in live
  // on.
  auto category = [](const char* c) { return [c](DecisionRecord& r) { r.category = c; }; };
  // The rows fix parts of the pass order: technologies before events, ideas before decision
  // categories, these before sub-ideologies, and those before scripted triggers. In the first row
  // the trigger is added before the idea and still wins, so the order of adding does not matter. A
  // decision "d" with category "d" ends as DecisionCategory, since the category overwrites the
  // decision's own entry. Tag aliases share the CountryTag code.
  const Case cases[] = {
      {"idea and scripted trigger",
       [](IndexFixture& fx) { fx.add(K::ScriptedTrigger, "x", "/a").add(K::Idea, "x", "/b"); }, "x",
       K::ScriptedTrigger},
      {"event and technology", [](IndexFixture& fx) { fx.add(K::Technology, "x", "/a").add(K::Event, "x", "/b"); }, "x",
       K::Event},
      {"decision category also a sub-ideology",
       [&](IndexFixture& fx) { fx.add(K::Decision, "d", "/a", {}, category("cat")).add(K::SubIdeology, "cat", "/b"); },
       "cat", K::SubIdeology},
      {"decision category alone", [&](IndexFixture& fx) { fx.add(K::Decision, "d", "/a", {}, category("cat")); }, "cat",
       K::DecisionCategory},
      {"decision category named like a decision",
       [&](IndexFixture& fx) { fx.add(K::Decision, "d", "/a", {}, category("d")); }, "d", K::DecisionCategory},
      {"decision category named like an idea",
       [&](IndexFixture& fx) { fx.add(K::Decision, "d", "/a", {}, category("c")).add(K::Idea, "c", "/b"); }, "c",
       K::DecisionCategory},
      {"country tag", [](IndexFixture& fx) { fx.add(K::CountryTag, "GER", "/a"); }, "GER", K::CountryTag},
      {"tag alias", [](IndexFixture& fx) { fx.add_tag_alias("GER_alias", "/a"); }, "GER_alias", K::CountryTag},
      {"sub-ideology and scripted trigger",
       [](IndexFixture& fx) { fx.add(K::SubIdeology, "x", "/a").add(K::ScriptedTrigger, "x", "/b"); }, "x",
       K::ScriptedTrigger},
      {"technology category and event namespace",
       [](IndexFixture& fx) { fx.add(K::TechnologyCategory, "x", "/a").add(K::EventNamespace, "x", "/b"); }, "x",
       K::TechnologyCategory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    IndexFixture fx;
    c.fill(fx);
    EXPECT_EQ(kind_of(build_kind_table(fx.index()), c.name), c.expected);
  }
}

TEST(KindTableTest, DecisionCategoryComesFromTheLayerInForce) {
  IndexFixture fx;
  // This layer is covered by the next one, so its category must not leave an entry behind.
  fx.add(K::Decision, "d", "/game/d.txt", {}, [](DecisionRecord& r) { r.category = "old_cat"; });
  fx.add(K::Decision, "d", "/mod/d.txt", {}, [](DecisionRecord& r) { r.category = "new_cat"; });
  const KindTable table = build_kind_table(fx.index());
  EXPECT_EQ(kind_of(table, "new_cat"), K::DecisionCategory);
  // Without this check, a build that walked through all layers would also pass, because "new_cat"
  // would be there either way.
  EXPECT_EQ(kind_of(table, "old_cat"), std::nullopt);
}

// Each completion row: label, detail, documentation and item kind.
TEST(SymbolCompletionsTest, Rows) {
  const std::string f = "/mod/common/x.txt";
  // The documentation expected of kinds that report their defining file. Other rows expect an
  // empty optional, or the audio file for music assets and sounds.
  const std::string in = "Defined in: " + f;
  struct Case {
    // label names the row in a failure message; the item's own label is the first field of
    // expected.
    const char* label;
    std::function<void(IndexFixture&)> fill;
    SymbolCompletion expected;
  };
  // Each row fills the index with a single name. The variable row adds two occurrences and still
  // expects one item, since occurrences do not multiply completions. The last row shows that
  // backslashes in a stored path reach the text unchanged.
  const Case cases[] = {
      {"scripted trigger",
       [&](IndexFixture& fx) { fx.add(K::ScriptedTrigger, "n", f); },
       {"n", CK::Event, "Scripted Trigger", in}},
      {"scripted effect",
       [&](IndexFixture& fx) { fx.add(K::ScriptedEffect, "n", f); },
       {"n", CK::Event, "Scripted Effect", in}},
      {"ideology", [&](IndexFixture& fx) { fx.add(K::Ideology, "n", f); }, {"n", CK::Enum, "Ideology", in}},
      {"sub-ideology",
       [&](IndexFixture& fx) {
         // The parent appears in the detail text, and this kind reports no file at all.
         fx.add(K::SubIdeology, "n", f, {}, [](SubIdeologyRecord& r) { r.parent = SharedStr("fascism"); });
       },
       {"n", CK::EnumMember, "Sub-Ideology (Parent: fascism)", std::nullopt}},
      {"trait",
       [&](IndexFixture& fx) {
         // A trait's detail is the record's label word for word, with no fixed text around it.
         fx.add(K::Trait, "n", f, {}, [](TraitRecord& r) { r.label = "Unit Leader Trait"; });
       },
       {"n", CK::Interface, "Unit Leader Trait", in}},
      {"sprite", [&](IndexFixture& fx) { fx.add(K::Sprite, "n", f); }, {"n", CK::File, "Sprite/GFX", in}},
      {"idea",
       [&](IndexFixture& fx) { fx.add(K::Idea, "n", f, {}, [](IdeaRecord& r) { r.category = "country"; }); },
       {"n", CK::Constant, "Idea (country)", in}},
      {"leader ability",
       [&](IndexFixture& fx) { fx.add(K::LeaderAbility, "n", f); },
       {"n", CK::Function, "Leader Ability", std::nullopt}},
      {"achievement", [&](IndexFixture& fx) { fx.add(K::Achievement, "n", f); }, {"n", CK::Event, "Achievement", in}},
      {"portrait", [&](IndexFixture& fx) { fx.add(K::Portrait, "n", f); }, {"n", CK::Enum, "Portrait Definition", in}},
      {"character", [&](IndexFixture& fx) { fx.add(K::Character, "n", f); }, {"n", CK::Struct, "Character", in}},
      {"ai strategy plan",
       [&](IndexFixture& fx) { fx.add(K::AiStrategyPlan, "n", f); },
       {"n", CK::Folder, "AI Strategy Plan", in}},
      {"variable",
       [&](IndexFixture& fx) { fx.add(K::Variable, "n", f).add(K::Variable, "n", "/other.txt"); },
       {"n", CK::Variable, "Variable", std::nullopt}},
      {"event target",
       [&](IndexFixture& fx) { fx.add(K::EventTarget, "n", f); },
       {"n", CK::Struct, "Event Target", std::nullopt}},
      {"music asset",
       [&](IndexFixture& fx) {
         // The documentation names the audio file from the record, not the file that defines the
         // asset.
         fx.add(K::MusicAsset, "n", f, {}, [](MusicAssetRecord& r) { r.audio_file = "music/a.ogg"; });
       },
       {"n", CK::File, "Music Asset", "File: music/a.ogg"}},
      {"music station",
       [&](IndexFixture& fx) { fx.add(K::MusicStation, "n", f); },
       {"n", CK::Folder, "Music Station", std::nullopt}},
      {"song", [&](IndexFixture& fx) { fx.add(K::Song, "n", f); }, {"n", CK::File, "Song", std::nullopt}},
      {"sound",
       [&](IndexFixture& fx) { fx.add(K::Sound, "n", f, {}, [](SoundRecord& r) { r.audio_file = "sound\\b.wav"; }); },
       {"n", CK::File, "Sound", "File: sound\\b.wav"}},
      {"sound effect",
       [&](IndexFixture& fx) { fx.add(K::SoundEffect, "n", f); },
       {"n", CK::Event, "Sound Effect", std::nullopt}},
      {"sound falloff",
       [&](IndexFixture& fx) { fx.add(K::SoundFalloff, "n", f); },
       {"n", CK::Unit, "Sound Falloff", std::nullopt}},
      {"sound category",
       [&](IndexFixture& fx) { fx.add(K::SoundCategory, "n", f); },
       {"n", CK::Folder, "Sound Category", std::nullopt}},
      {"technology", [&](IndexFixture& fx) { fx.add(K::Technology, "n", f); }, {"n", CK::Method, "Technology", in}},
      {"technology category",
       [&](IndexFixture& fx) { fx.add(K::TechnologyCategory, "n", f); },
       {"n", CK::Enum, "Technology Category", in}},
      {"technology folder",
       [&](IndexFixture& fx) {
         // The flag changes both the item kind, from Enum to Folder, and the detail text, from
         // "Technology Category" to "Technology Folder".
         fx.add(K::TechnologyCategory, "n", f, {}, [](TechnologyTagRecord& r) { r.is_folder = 1; });
       },
       {"n", CK::Folder, "Technology Folder", in}},
      {"unit type",
       [&](IndexFixture& fx) { fx.add(K::UnitType, "n", f, {}, [](UnitTypeRecord& r) { r.group = "armor"; }); },
       {"n", CK::Class, "Unit Type (armor)", in}},
      {"unit type without group",
       [&](IndexFixture& fx) { fx.add(K::UnitType, "n", f); },
       {"n", CK::Class, "Unit Type (unknown)", in}},
      {"file kept as stored",
       [&](IndexFixture& fx) { fx.add(K::Technology, "n", "C:\\mod\\t.txt"); },
       {"n", CK::Method, "Technology", "Defined in: C:\\mod\\t.txt"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    IndexFixture fx;
    c.fill(fx);
    // Compares the complete list, so an extra item fails the row as surely as a wrong field.
    EXPECT_EQ(build_symbol_completions(fx.index()), SymbolCompletionList{c.expected});
  }
}

// A name the index has only from reads is no variable; a place that names
// it makes it one.
TEST(SymbolCompletionsTest, AVariableNeedsAPlaceThatNamesIt) {
  IndexFixture fx;
  // Alone, this occurrence leaves a Variable entry in the index but no completion.
  fx.add(K::Variable, "n", "/a.txt", {}, [](VariableRecord& r) { r.role = VariableRole::Read; });
  EXPECT_EQ(build_symbol_completions(fx.index()), SymbolCompletionList{});
  // Joins the read under the same name. One naming place is enough, and the two occurrences still
  // give one item.
  fx.add(K::Variable, "n", "/b.txt", {}, [](VariableRecord& r) { r.role = VariableRole::Name; });
  EXPECT_EQ(build_symbol_completions(fx.index()),
            (SymbolCompletionList{{"n", CK::Variable, "Variable", std::nullopt}}));
}

TEST(SymbolCompletionsTest, KindsWithoutItems) {
  IndexFixture fx;
  // A kind that starts to offer completions has to leave this list and get a row in the Rows test
  // above.
  for (K kind : {K::ScriptedLocalisation,
                 K::NationalFocus,
                 K::AceModifier,
                 K::AiArea,
                 K::CustomModifier,
                 K::AdjacencyRule,
                 K::BalanceOfPower,
                 K::EventNamespace,
                 K::Terrain,
                 K::Building,
                 K::CountryTag,
                 K::TextColour,
                 K::Decision,
                 K::Resource,
                 K::StateCategory,
                 K::DivisionTemplate,
                 K::Fleet,
                 K::Event,
                 K::LocalisationKey,
                 K::StrategicRegion,
                 K::Province,
                 K::State})
    fx.add(kind, "1", "/mod/a.txt");
  // Aliases and continents have fixture calls of their own, so they are added outside the loop.
  fx.add_tag_alias("x", "/a").add_continent("y", "/a");
  EXPECT_TRUE(build_symbol_completions(fx.index()).empty());
}

// Labels come from the layer in force; sub-ideologies use the key.
TEST(SymbolCompletionsTest, LabelsAndLayerInForce) {
  IndexFixture fx;
  // The lower layer. Neither its category "old" nor its path may show up in the item.
  fx.add(K::Idea, "idea_key", "/game/i.txt", {}, [](IdeaRecord& r) { r.category = "old"; });
  // The record's name differs from its key here, which shows that an idea's label is taken from
  // the record.
  fx.add(K::Idea, "idea_key", "/mod/i.txt", {}, [](IdeaRecord& r) {
    r.category = "new";
    r.name = "recorded_name";
  });
  // The same setup with the opposite result: this record is named "other", yet the label has to be
  // "sub_key".
  fx.add(K::SubIdeology, "sub_key", "/mod/s.txt", {}, [](SubIdeologyRecord& r) { r.name = "other"; });
  const auto list = build_symbol_completions(fx.index());
  // Two layers of one idea count as one item, so three adds give two. The check is fatal because
  // the list is indexed next.
  ASSERT_EQ(list.size(), 2u);
  // Sub-ideologies come ahead of ideas, although this one was added last.
  EXPECT_EQ(list[0].label, "sub_key");
  EXPECT_EQ(list[1], (SymbolCompletion{"recorded_name", CK::Constant, "Idea (new)", "Defined in: /mod/i.txt"}));
}

TEST(SymbolCompletionsTest, KindsFollowTheTableOrderAndDuplicatesStay) {
  IndexFixture fx;
  // Added in reverse of the table order.
  fx.add(K::UnitType, "same", "/a")
      .add(K::SoundEffect, "same", "/a")
      .add(K::Song, "same", "/a")
      .add(K::Variable, "same", "/a")
      .add(K::Trait, "same", "/a", {}, [](TraitRecord& r) { r.label = "trait"; })
      .add(K::ScriptedTrigger, "same", "/a");
  // The labels are all "same", so the detail text is what tells the kinds apart. The expected list
  // is the exact reverse of the adds, and its six entries show that equal labels are not merged.
  std::vector<std::string> details;
  for (const auto& item : build_symbol_completions(fx.index())) details.push_back(item.detail);
  EXPECT_EQ(details, (std::vector<std::string>{"Scripted Trigger", "trait", "Variable", "Song", "Sound Effect",
                                               "Unit Type (unknown)"}));
}

TEST(KnownKeySetTest, IdeologyModifierNames) {
  // "democratic_support" is already a static key and is also produced from the ideology below,
  // which tests the overlap.
  const KnownKeys statics = {"root", "democratic_support", "and"};
  IndexFixture fx;
  fx.add(K::Ideology, "democratic", "/mod/ideologies.txt");
  const KnownKeys keys = build_known_key_set(fx.index(), statics);
  for (const char* k : {"root", "and", "democratic_drift", "democratic_acceptance", "democratic_popularity",
                        "democratic_influence", "democratic_support"})
    EXPECT_TRUE(keys.contains(k)) << k;
  // Three static keys plus five generated ones, less the shared "democratic_support", make seven.
  EXPECT_EQ(keys.size(), 7u);
  // Only the names with a suffix become keys; the ideology's bare name does not.
  EXPECT_FALSE(keys.contains("democratic"));
}

TEST(KnownKeySetTest, NameFromTheLayerInForce) {
  IndexFixture fx;
  // Key and recorded name differ on purpose, to show which one the suffixes are attached to.
  fx.add(K::Ideology, "key", "/mod/i.txt", {}, [](IdeologyRecord& r) { r.name = "recorded"; });
  // With no static keys passed, whatever the set holds comes from the ideology.
  const KnownKeys keys = build_known_key_set(fx.index(), {});
  EXPECT_TRUE(keys.contains("recorded_drift"));
  EXPECT_FALSE(keys.contains("key_drift"));
}

// A stand-in for the server object: the handles and cells the refresh uses.
struct FakeServer {
  // The tests initialise this struct by position and give only the first two members, so the two
  // handles must stay in front of the cells.
  std::shared_ptr<SymbolIndex> symbol_index;
  std::shared_ptr<const KnownKeys> static_known_keys;
  SnapshotCell<KnownKeys> known_keys;
  SnapshotCell<KindTable> kind_table;
  SnapshotCell<SymbolCompletionList> name_index;
};

TEST(RefreshDerivedTablesTest, EmptyIndexGivesEmptyTablesAndStaticKeys) {
  IndexFixture fx;
  // The server shares the fixture's index. "root" and "ROOT" differ only in case, and both must
  // survive the refresh.
  FakeServer server{fx.shared(), std::make_shared<const KnownKeys>(KnownKeys{"root", "ROOT"})};
  // Puts an old entry in the cell, so the check for an empty table proves that the refresh
  // replaces the content and does not merge into it or skip an empty result.
  server.kind_table.store(std::make_shared<const KindTable>(KindTable{{"stale", K::Idea}}));
  refresh_derived_tables(server);
  EXPECT_TRUE(server.kind_table.load()->empty());
  EXPECT_TRUE(server.name_index.load()->empty());
  // With no ideologies to add names, the published set equals the static one.
  EXPECT_EQ(*server.known_keys.load(), *server.static_known_keys);
}

TEST(RefreshDerivedTablesTest, ReadersKeepTheTablesTheyLoaded) {
  IndexFixture fx;
  fx.add(K::Idea, "first", "/mod/a.txt");
  // The static set is empty but not null. Since the index is shared, the ideology added later is
  // seen by the second refresh.
  FakeServer server{fx.shared(), std::make_shared<const KnownKeys>()};
  refresh_derived_tables(server);
  // The pair comes as keys first, then kinds. Holding these pointers keeps the loaded tables alive
  // when the cells get new ones.
  auto [keys, kinds] = load_token_tables(server);
  // Loaded before the second refresh for the same reason, to be compared afterwards.
  auto completions = server.name_index.load();

  // Changes the index only. The published tables stay as they were until the refresh on the next
  // line.
  fx.add(K::Ideology, "communism", "/mod/b.txt");
  refresh_derived_tables(server);

  // The held tables still describe the index with the idea alone: one kind, one completion, and no
  // keys, because an idea generates none.
  EXPECT_EQ(kinds->size(), 1u);
  EXPECT_EQ(completions->size(), 1u);
  EXPECT_TRUE(keys->empty());
  auto [new_keys, new_kinds] = load_token_tables(server);
  // The idea and the ideology give one entry each, so a fresh load sees two.
  EXPECT_EQ(new_kinds->size(), 2u);
  EXPECT_EQ(server.name_index.load()->size(), 2u);
  EXPECT_TRUE(new_keys->contains("communism_support"));
  // The generated keys went into a new set; the static set they were added to must remain
  // unchanged for the next refresh.
  EXPECT_TRUE(server.static_known_keys->empty());
}

}  // namespace
}  // namespace qmk
