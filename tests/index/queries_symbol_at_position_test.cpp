/*
 * Checks the lookup from a cursor position in a file to the symbol defined or used there, and the
 * search for a key without regard to letter case. symbol_at_position takes the names listed for
 * the file in the reverse maps, then tests the ranges of their records that belong to that file. A
 * test therefore has to rebuild the file index after adding names, or insert the lists by hand
 * when it needs a state a rebuild would not produce. The expected results hold the range, kind and
 * name together.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "index/reverse_file_maps.h"
#include "index/symbol_at_position.h"
#include "support/index_fixture.h"

namespace qmk {
namespace {

using test::IndexFixture;
using test::on_line;
using K = IndexKind;

// Plain ASCII text of `lines` lines, so protocol and byte columns agree.
std::string ascii_text(int lines = 20) {
  std::string text;
  for (int i = 0; i < lines; ++i) text += std::string(60, 'x') + "\n";
  return text;
}

// Asks about a position in the plain text, where the character number is also the byte column.
// Tests whose columns depend on the text itself call symbol_at_position directly.
std::optional<SymbolAtPosition> at(const SymbolIndex& ix, std::string_view path, std::uint32_t line,
                                   std::uint32_t character) {
  return symbol_at_position(ix, path, ascii_text(), Position{line, character});
}

TEST(RangeContainsTest, BothEndsInclusive) {
  struct Case {
    LineColRange range;
    std::uint32_t line, col;
    bool inside;
  };
  const LineColRange one = on_line(2, 4, 10);
  const LineColRange multi{2, 4, 5, 3};
  const Case cases[] = {
      {one, 2, 4, true},    {one, 2, 3, false},   {one, 2, 9, true},    {one, 2, 10, true},
      {one, 2, 11, false},  {one, 1, 5, false},   {one, 3, 5, false},   {multi, 2, 4, true},
      {multi, 2, 3, false}, {multi, 3, 0, true},  {multi, 4, 99, true}, {multi, 5, 0, true},
      {multi, 5, 3, true},  {multi, 5, 4, false}, {multi, 6, 0, false}, {multi, 1, 50, false},
  };
  for (const auto& c : cases) EXPECT_EQ(range_contains(c.range, c.line, c.col), c.inside) << c.line << ":" << c.col;
}

TEST(SymbolAtPositionTest, EndOfRangeAndBeyond) {
  IndexFixture fx;
  fx.add(K::Idea, "my_idea", "/mod/common/ideas/a.txt", on_line(3, 4, 11));
  rebuild_file_index(fx.index());
  const auto& ix = fx.index();
  const SymbolAtPosition expected{on_line(3, 4, 11), K::Idea, "my_idea"};
  EXPECT_EQ(at(ix, "/mod/common/ideas/a.txt", 3, 10), expected);
  // Column 11 is the position just after the last character of the name. It still counts, so a
  // cursor resting at the end of the word finds it; column 12 does not.
  EXPECT_EQ(at(ix, "/mod/common/ideas/a.txt", 3, 11), expected);
  EXPECT_EQ(at(ix, "/mod/common/ideas/a.txt", 3, 4), expected);
  EXPECT_EQ(at(ix, "/mod/common/ideas/a.txt", 3, 12), std::nullopt);
  EXPECT_EQ(at(ix, "/mod/common/ideas/a.txt", 3, 3), std::nullopt);
  // The position would match, but this file has no list, so the range in a.txt is not considered.
  EXPECT_EQ(at(ix, "/mod/common/ideas/other.txt", 3, 5), std::nullopt);
}

TEST(SymbolAtPositionTest, EarlierKindWins) {
  IndexFixture fx;
  const char* file = "/mod/common/x.txt";
  fx.add(K::Idea, "an_idea", file, LineColRange{0, 0, 10, 0});
  fx.add(K::Character, "a_character", file, LineColRange{2, 0, 4, 0});
  fx.add(K::Event, "ev.1", file, LineColRange{0, 0, 10, 0});
  fx.add(K::Variable, "var", file, LineColRange{0, 0, 10, 0});
  rebuild_file_index(fx.index());
  EXPECT_EQ(at(fx.index(), file, 3, 0)->kind, K::Character);
  EXPECT_EQ(at(fx.index(), file, 6, 0)->kind, K::Idea);
}

TEST(SymbolAtPositionTest, OnlyTheTwentyTwoKinds) {
  struct Case {
    K kind;
    bool found;
  };
  // Having a reverse map is not enough for a kind to be answered: scripted triggers and
  // localisation keys are listed by file, yet are marked false here.
  const Case cases[] = {
      {K::LeaderAbility, true},
      {K::AceModifier, true},
      {K::Achievement, true},
      {K::AiArea, true},
      {K::AiStrategyPlan, true},
      {K::Building, true},
      {K::Character, true},
      {K::NationalFocus, true},
      {K::Idea, true},
      {K::Portrait, true},
      {K::Resource, true},
      {K::Sprite, true},
      {K::StateCategory, true},
      {K::Terrain, true},
      {K::UnitType, true},
      {K::Technology, true},
      {K::BalanceOfPower, true},
      {K::Decision, true},
      {K::TextColour, true},
      {K::Event, true},
      {K::TechnologyCategory, true},
      {K::Variable, true},
      {K::ScriptedTrigger, false},
      {K::ScriptedEffect, false},
      {K::LocalisationKey, false},
      {K::CountryTag, false},
      {K::Ideology, false},
      {K::SubIdeology, false},
      {K::Trait, false},
      {K::ScriptedLocalisation, false},
      {K::CustomModifier, false},
      {K::MusicAsset, false},
      {K::Song, false},
      {K::Sound, false},
      {K::EventNamespace, false},
      {K::DivisionTemplate, false},
      {K::Fleet, false},
      {K::AdjacencyRule, false},
      {K::EventTarget, false},
      {K::StrategicRegion, false},
  };
  for (const auto& c : cases) {
    // The cast to int makes the trace show a number even where the code has a character-sized
    // type.
    SCOPED_TRACE(int(index_kind_code(c.kind)));
    IndexFixture fx;
    // The name is a number because strategic regions are keyed by numeric id; the same text serves
    // as a name for the other kinds.
    fx.add(c.kind, "7", "/mod/f.txt", on_line(1, 0, 5));
    rebuild_file_index(fx.index());
    const auto found = at(fx.index(), "/mod/f.txt", 1, 2);
    EXPECT_EQ(found.has_value(), c.found);
    if (found) EXPECT_EQ(*found, (SymbolAtPosition{on_line(1, 0, 5), c.kind, "7"}));
  }
}

TEST(SymbolAtPositionTest, VariablesMatchOccurrencesOfTheAskedFile) {
  IndexFixture fx;
  fx.add(K::Variable, "v", "/mod/events/a.txt", on_line(1, 0, 5));
  fx.add(K::Variable, "v", "/mod/events/b.txt", on_line(7, 0, 5));
  fx.add(K::Variable, "rel", "./common/scripted_effects/e.txt", on_line(2, 3, 6));
  // A read of a known variable is one of its places; a name only read is none.
  const auto read = [](VariableRecord& r) { r.role = VariableRole::Read; };
  fx.add(K::Variable, "v", "/mod/events/a.txt", on_line(3, 0, 5), read);
  fx.add(K::Variable, "only_read", "/mod/events/a.txt", on_line(4, 0, 5), read);
  rebuild_file_index(fx.index());
  const auto& ix = fx.index();
  EXPECT_EQ(at(ix, "/mod/events/a.txt", 3, 2), (SymbolAtPosition{on_line(3, 0, 5), K::Variable, "v"}));
  EXPECT_EQ(at(ix, "/mod/events/a.txt", 4, 2), std::nullopt);
  EXPECT_EQ(at(ix, "/mod/events/a.txt", 1, 2), (SymbolAtPosition{on_line(1, 0, 5), K::Variable, "v"}));
  EXPECT_EQ(at(ix, "/mod/events/a.txt", 7, 2), std::nullopt);
  EXPECT_EQ(at(ix, "/mod/events/b.txt", 7, 2), (SymbolAtPosition{on_line(7, 0, 5), K::Variable, "v"}));
  // The relative occurrence is listed under its own key only.
  EXPECT_EQ(at(ix, "./common/scripted_effects/e.txt", 2, 4), (SymbolAtPosition{on_line(2, 3, 6), K::Variable, "rel"}));
  // After a rebuild the full path has no list of its own, so the lookup ends before any comparison
  // of path endings.
  EXPECT_EQ(at(ix, "/mod/common/scripted_effects/e.txt", 2, 4), std::nullopt);
}

TEST(SymbolAtPositionTest, RelativeOccurrenceMatchesAPathEndingWithIt) {
  IndexFixture fx;
  fx.add(K::Variable, "rel", "./common/scripted_effects/e.txt", on_line(2, 3, 6));
  // These lists are inserted by hand and no rebuild follows, as it would drop them: the record
  // itself names just the relative path.
  fx.index().variables_by_file.insert(SharedStr("/mod/common/scripted_effects/e.txt"), {SharedStr("rel")});
  fx.index().variables_by_file.insert(SharedStr("/mod/xcommon/scripted_effects/e.txt"), {SharedStr("rel")});
  const auto& ix = fx.index();
  EXPECT_EQ(at(ix, "/mod/common/scripted_effects/e.txt", 2, 4),
            (SymbolAtPosition{on_line(2, 3, 6), K::Variable, "rel"}));
  // The relative path without its leading "." is "/common/scripted_effects/e.txt". The match must
  // start at a separator, so "/mod/xcommon/..." fails although its text ends with
  // "common/scripted_effects/e.txt".
  EXPECT_EQ(at(ix, "/mod/xcommon/scripted_effects/e.txt", 2, 4), std::nullopt);
}

TEST(SymbolAtPositionTest, PathSpellings) {
  IndexFixture fx;
  fx.add(K::Decision, "dec", "C:/Mods/mine/common/decisions/d.txt", on_line(0, 0, 3));
  rebuild_file_index(fx.index());
  const auto& ix = fx.index();
  // Unlike a direct get on a reverse map, this lookup accepts backslashes in the path it is asked
  // about. Letter case still counts, as the last check shows.
  EXPECT_TRUE(at(ix, "C:\\Mods\\mine\\common\\decisions\\d.txt", 0, 1));
  EXPECT_TRUE(at(ix, "C:/Mods/mine/common/decisions/d.txt", 0, 1));
  EXPECT_FALSE(at(ix, "c:/mods/mine/common/decisions/d.txt", 0, 1));
}

// A mod file overriding a game file: each file answers with its own
// definition's range, never with the other file's coordinates.
TEST(SymbolAtPositionTest, OverriddenDefinitionAnswersInItsOwnFile) {
  IndexFixture fx;
  const char* game = "/game/common/ideas/GER.txt";
  const char* mod = "/mod/common/ideas/GER.txt";
  // Both files list the same name, so the list alone can't tell the layers apart; the lookup has
  // to pick the layer whose file is the one asked about.
  fx.add(K::Idea, "GER_idea", game, on_line(2, 4, 12)).add(K::Idea, "GER_idea", mod, on_line(30, 0, 8));
  rebuild_file_index(fx.index());
  const auto& ix = fx.index();
  EXPECT_EQ(at(ix, game, 2, 5), (SymbolAtPosition{on_line(2, 4, 12), K::Idea, "GER_idea"}));
  EXPECT_EQ(at(ix, game, 30, 3), std::nullopt);
  EXPECT_EQ(at(ix, mod, 30, 3), (SymbolAtPosition{on_line(30, 0, 8), K::Idea, "GER_idea"}));
  EXPECT_EQ(at(ix, mod, 2, 5), std::nullopt);
}

// A list that still names a definition the file no longer holds.
TEST(SymbolAtPositionTest, StaleListEntryIsSkipped) {
  IndexFixture fx;
  const char* game = "/game/events/a.txt";
  fx.add(K::Event, "a.1", "/mod/events/a.txt", on_line(4, 0, 10));
  fx.add(K::Event, "a.2", game, on_line(4, 0, 10));
  // The first name exists but in the mod's file, the second has no event at all, and the third is
  // valid. The lookup must pass over the first two and go on to "a.2". A rebuild here would
  // replace this list with a correct one.
  fx.index().events_by_file.insert(SharedStr(game), {SharedStr("a.1"), SharedStr("gone.1"), SharedStr("a.2")});
  EXPECT_EQ(at(fx.index(), game, 4, 1), (SymbolAtPosition{on_line(4, 0, 10), K::Event, "a.2"}));
}

TEST(SymbolAtPositionTest, ProtocolColumnsAreUtf16) {
  IndexFixture fx;
  const char* file = "/mod/common/ideas/u.txt";
  // "€" is three bytes and one UTF-16 unit: the name starts at byte 7, unit 3.
  const std::string text = "\xE2\x82\xAC\xE2\x82\xAC my_idea = {}\n";
  fx.add(K::Idea, "my_idea", file, on_line(0, 7, 14));
  rebuild_file_index(fx.index());
  // Unit 3 comes after two one-unit characters and a space, which take 3 + 3 + 1 = 7 bytes, so it
  // becomes byte column 7, the start of the range. Unit 2 becomes byte 6, the space, which lies
  // outside.
  EXPECT_EQ(symbol_at_position(fx.index(), file, text, Position{0, 3}),
            (SymbolAtPosition{on_line(0, 7, 14), K::Idea, "my_idea"}));
  EXPECT_EQ(symbol_at_position(fx.index(), file, text, Position{0, 2}), std::nullopt);
  // A line beyond the text keeps its character as the column.
  fx.add(K::Idea, "far", file, on_line(9, 3, 6));
  // The second rebuild is needed for "far" to enter the file's list; without it the lookup would
  // not see the new record.
  rebuild_file_index(fx.index());
  EXPECT_EQ(symbol_at_position(fx.index(), file, text, Position{9, 4})->name, "far");
}

TEST(SymbolAtPositionTest, NothingForUnknownFiles) {
  IndexFixture fx;
  // The index is empty and was never rebuilt, so a missing list must give no result and not a
  // fault.
  EXPECT_EQ(at(fx.index(), "/nowhere.txt", 0, 0), std::nullopt);
}

TEST(FindKeyIgnoreCaseTest, UnitTypes) {
  IndexFixture fx;
  // The search reads the map of the kind itself, so no rebuild is needed. The result is the key as
  // stored: asking for "light_armor" gives "Light_Armor".
  fx.add(K::UnitType, "infantry", "/game/common/units/infantry.txt");
  fx.add(K::UnitType, "Light_Armor", "/game/common/units/light_armor.txt");
  struct Case {
    const char* asked;
    std::optional<std::string> stored;
  };
  const Case cases[] = {
      {"INFANTRY", "infantry"}, {"Infantry", "infantry"},  {"infantry", "infantry"}, {"light_armor", "Light_Armor"},
      {"tank_x", std::nullopt}, {"infantr", std::nullopt}, {"", std::nullopt},       {"\xC3\x89infantry", std::nullopt},
  };
  // The whole key has to match: "infantr" is one letter short and the last row has extra bytes in
  // front, so neither finds "infantry".
  for (const auto& c : cases) EXPECT_EQ(find_key_ignore_case(fx.index().unit_types, c.asked), c.stored) << c.asked;
}

TEST(FindKeyIgnoreCaseTest, OnlyAsciiLettersFold) {
  IndexFixture fx;
  fx.add(K::UnitType, "\xC3\xA9lite", "/game/common/units/e.txt");
  // The two accented letters are the lower and upper case of one letter, but their UTF-8 bytes
  // differ in the second byte, A9 against 89. Bytes outside ASCII are compared as they are, so
  // this fails, while "LITE" alone folds to "lite" in the next check.
  EXPECT_EQ(find_key_ignore_case(fx.index().unit_types, "\xC3\x89LITE"), std::nullopt);
  EXPECT_EQ(find_key_ignore_case(fx.index().unit_types, "\xC3\xA9LITE"), "\xC3\xA9lite");
}

}  // namespace
}  // namespace qmk
