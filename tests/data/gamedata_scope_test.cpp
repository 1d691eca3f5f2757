/*
 * Checks the Scope enumeration and its conversions to and from text. A scope has an internal name,
 * which scope_from_name reads back exactly, and a display name, which separates the words with
 * spaces. unknown_scope_message lists the valid internal names for rejected input, and
 * current_scope picks the active scope from a stack of frames.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "data/scope.h"

namespace qmk {
namespace {

TEST(GameDataScope, NamesAndDisplayNamesFollowTheNumbering) {
  struct Row {
    Scope scope;
    int number;
    std::string_view name;
    std::string_view display;
  };
  // Numbers are pinned beside the names, so inserting an enumerator in the middle shifts the later
  // rows and fails here.
  const Row rows[] = {
      {Scope::Global, 0, "Global", "Global"},
      {Scope::Country, 1, "Country", "Country"},
      {Scope::MusicStation, 5, "MusicStation", "Music Station"},
      {Scope::Achievement, 7, "Achievement", "Achievement"},
      {Scope::Ribbon, 8, "Ribbon", "Ribbon"},
      {Scope::HiddenIdeaCategory, 10, "HiddenIdeaCategory", "Hidden Idea Category"},
      {Scope::StrategicRegion, 13, "StrategicRegion", "Strategic Region"},
      {Scope::TechnologyCategories, 17, "TechnologyCategories", "Technology Categories"},
      {Scope::ModifierBag, 19, "ModifierBag", "Modifier Bag"},
      {Scope::OnActions, 20, "OnActions", "On Actions"},
      {Scope::Unknown, 21, "Unknown", "Unknown"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(static_cast<int>(row.scope), row.number);
    EXPECT_EQ(scope_name(row.scope), row.name);
    EXPECT_EQ(scope_display_name(row.scope), row.display);
  }
}

TEST(GameDataScope, EveryNameReadsBackToItsScope) {
  for (Scope s : all_scopes()) {
    const auto back = scope_from_name(scope_name(s));
    // ASSERT stops the test before the next line dereferences an empty optional.
    ASSERT_TRUE(back.has_value()) << scope_name(s);
    EXPECT_EQ(*back, s);
  }
  // Guards the loop above, which would pass without checking anything if the list were empty. The
  // count fits numbers 0 to 21.
  EXPECT_EQ(all_scopes().size(), 22u);
}

TEST(GameDataScope, ScopeFromNameIsExact) {
  struct Row {
    std::string_view text;
    std::optional<Scope> expected;
  };
  // Display names, other letter cases and extra characters at the end are refused. "Unknown" is a
  // valid name and must not be confused with the empty result.
  const Row rows[] = {
      {"MusicStation", Scope::MusicStation},
      {"Unknown", Scope::Unknown},
      {"TechnologyCategories", Scope::TechnologyCategories},
      {"Music Station", std::nullopt},
      {"country", std::nullopt},
      {"COUNTRY", std::nullopt},
      {"Country ", std::nullopt},
      {"", std::nullopt},
      {"TechnologyCategoriesX", std::nullopt},
  };
  for (const Row& row : rows) {
    // The quotes make an empty text or a trailing space visible in the failure output.
    EXPECT_EQ(scope_from_name(row.text), row.expected) << '"' << row.text << '"';
  }
}

TEST(GameDataScope, UnknownScopeMessageNamesTheTextAndEveryValidName) {
  const std::string message = unknown_scope_message("country");
  EXPECT_NE(message.find("`country`"), std::string::npos) << message;
  for (Scope s : all_scopes()) {
    // The backticks force a whole-name match. The rejected `country` cannot stand in for
    // `Country`, because the search respects case.
    EXPECT_NE(message.find("`" + std::string(scope_name(s)) + "`"), std::string::npos) << scope_name(s);
  }
}

TEST(GameDataScope, DisplayNamesKeepOrderAndDuplicates) {
  EXPECT_TRUE(scope_display_names({}).empty());
  // One display name is returned per input scope, so a repeated Country stays repeated.
  const std::vector<std::string_view> expected{"Country", "Country", "State"};
  EXPECT_EQ(scope_display_names({Scope::Country, Scope::Country, Scope::State}), expected);
}

TEST(GameDataScope, CurrentScopeIsTheTopFrame) {
  // With no frame open the scope is Global; otherwise the last frame decides. The third row sets
  // the frame's flag and still gets that frame's scope.
  EXPECT_EQ(current_scope({}), Scope::Global);
  EXPECT_EQ(current_scope({{false, Scope::Country}, {false, Scope::State}}), Scope::State);
  EXPECT_EQ(current_scope({{false, Scope::Country}, {true, Scope::Unit}}), Scope::Unit);
}

TEST(GameDataScope, SingleWordScopesShareNameAndDisplayName) {
  for (Scope s : {Scope::Global, Scope::Country, Scope::State, Scope::Unit, Scope::Character}) {
    EXPECT_EQ(scope_name(s), scope_display_name(s));
  }
  // The contrast case: a name of two words gains a space, as in "Strategic Region".
  EXPECT_NE(scope_name(Scope::StrategicRegion), scope_display_name(Scope::StrategicRegion));
}

}  // namespace
}  // namespace qmk
