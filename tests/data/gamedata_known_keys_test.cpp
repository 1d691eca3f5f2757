/*
 * Checks two ways of recognising a script word. build_known_keys merges a database's entry names,
 * upper and lower spellings of the scope keywords, a fixed structural list and the transparent
 * block types into one set, whose membership is tested by exact case. The focus filter tests do
 * the opposite and ignore letter case, once against a fixed list and once by prefix alone.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "data/focus_filters.h"
#include "data/known_keys.h"
#include "support/game_data_fixture.h"

namespace qmk {
namespace {

TEST(GameDataKnownKeys, MembershipIsExact) {
  const KnownKeys keys = build_known_keys(test::mini_game_data());
  struct Row {
    std::string_view key;
    bool member;
  };
  // Keywords are stored in an upper and a lower spelling, so ROOT and root are members while the
  // mixed Root is not. The lookup itself folds nothing.
  const Row rows[] = {
      {"ROOT", true},
      {"root", true},
      {"Root", false},
      {"FROM.FROM.FROM.FROM", true},
      {"from.from.from.from", true},
      {"USA", true},
      {"usa", true},
      {"AND", true},  // trigger and transparent block type
      {"and", true},  // structural key
      {"OR", true},   // transparent block type only
      {"or", true},
      {"state_target", true},
      {"controller_priority", true},
      {"target_province", true},
      {"(building_count_trigger)", true},
      {"add_political_power", true},
      {"political_power_gain", true},
      {"LOG", true},
      {"log", true},
      {"Log", false},
      {"hidden_effect", true},
      {"random_list", true},
      {"Add_Political_Power", false},
      {"", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(keys.contains(std::string(row.key)), row.member) << row.key;
  }
}

TEST(GameDataKnownKeys, DuplicatesCollapse) {
  // 14 distinct entry names, 28 keyword spellings, 337 structural keys, and
  // OR, hidden_effect and random_list from the transparent block types.
  EXPECT_EQ(build_known_keys(test::mini_game_data()).size(), 382u);
  // An empty database leaves the keyword and structural parts, and the plain sum of 365 shows that
  // the two lists share no spelling.
  EXPECT_EQ(build_known_keys(AllDataV2{}).size(), 28u + 337u);
}

TEST(GameDataKnownKeys, StructuralKeysAreDistinctAndLowerCase) {
  ASSERT_EQ(STRUCTURAL_KEYS.size(), 337u);
  EXPECT_EQ(STRUCTURAL_KEYS.front(), "unique_id");
  EXPECT_EQ(STRUCTURAL_KEYS.back(), "not");
  const std::set<std::string_view> distinct(STRUCTURAL_KEYS.begin(), STRUCTURAL_KEYS.end());
  // The set drops repeats, so equal sizes mean that no key is listed twice.
  EXPECT_EQ(distinct.size(), STRUCTURAL_KEYS.size());
  for (std::string_view key : STRUCTURAL_KEYS) {
    for (char c : key) EXPECT_FALSE(c >= 'A' && c <= 'Z') << key;
  }
}

TEST(GameDataFocusFilters, IsFocusFilter) {
  struct Row {
    std::string_view text;
    bool expected;
  };
  // The whole text must equal a listed filter once case is ignored, so one letter short or one
  // extra fails. The listed spelling decides: MISSIOLINI matches and MUSSOLINI does not.
  const Row rows[] = {
      {"FOCUS_FILTER_POLITICAL", true},
      {"focus_filter_political", true},
      {"Focus_Filter_Inner_Circle", true},
      {"FOCUS_FILTER_ITA_MISSIOLINI", true},
      {"FOCUS_FILTER_ITA_MUSSOLINI", false},
      {"FOCUS_FILTER_POLITICA", false},
      {"FOCUS_FILTER_POLITICALX", false},
      {"FOCUS_FILTER_", false},
      {"", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(is_focus_filter(row.text), row.expected) << row.text;
  }
  EXPECT_EQ(FOCUS_FILTERS.size(), 34u);
  EXPECT_EQ(FOCUS_FILTERS.back(), "FOCUS_FILTER_INNER_CIRCLE");
}

TEST(GameDataFocusFilters, HasFocusFilterPrefix) {
  struct Row {
    std::string_view text;
    bool expected;
  };
  // At least one character must follow the 13-character prefix, so focus_filter_ alone fails. The
  // prefix must also stand at the very start.
  const Row rows[] = {
      {"focus_filter_x", true},     {"FOCUS_FILTER_MY_MOD_FILTER", true},
      {"Focus_Filter_1", true},     {"focus_filter_", false},
      {"focus_filterx", false},     {"focus.filter_x", false},
      {"my_focus_filter_x", false}, {"", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(has_focus_filter_prefix(row.text), row.expected) << row.text;
  }
}

}  // namespace
}  // namespace qmk
