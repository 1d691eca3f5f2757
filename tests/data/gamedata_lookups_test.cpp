/*
 * Pins how names are resolved against the game database: entries, their parameters, the chain
 * targets of a scope and the scope an entry opens. The table tests share the fixture returned by
 * mini_game_data, while others build a small AllDataV2 by hand to isolate one rule. Entry lookups
 * try triggers before effects and can match through a lower-cased query, and pushed_scope_of gives
 * triggers the same precedence. A miss comes back as a null pointer or an empty optional.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "data/game_lookups.h"
#include "data/keywords.h"
#include "support/game_data_fixture.h"

namespace qmk {
namespace {

using test::mini_game_data;

enum class From { Trigger, Effect, Modifier, None };

// Tells which map owns an entry by comparing addresses, because one name can be stored in more
// than one map and the name alone would not show which was found. The pairs sit in one initializer
// list, so the three maps must keep the same type.
From where(const AllDataV2& data, const HOI4Entity* e) {
  if (e == nullptr) return From::None;
  for (const auto& [map, from] : {std::pair{&data.triggers, From::Trigger}, std::pair{&data.effects, From::Effect},
                                  std::pair{&data.modifiers, From::Modifier}}) {
    for (const auto& [name, entity] : *map) {
      if (&entity == e) return from;
    }
  }
  // Reached when a lookup returns a pointer to something outside these maps, such as a copy. The
  // failure is non-fatal, so the caller still gets a value to compare.
  ADD_FAILURE() << "entry outside the database";
  return From::None;
}

TEST(GameDataLookups, FindEntitySearchOrderAndCase) {
  const AllDataV2& data = mini_game_data();
  struct Row {
    std::string_view name;
    From from;
    std::string_view found_name;
  };
  // The query is lower-cased but stored names are not: Add_Political_Power finds
  // add_political_power, while "and" cannot find the stored AND.
  const Row rows[] = {
      {"add_political_power", From::Effect, "add_political_power"},
      {"Add_Political_Power", From::Effect, "add_political_power"},
      {"if", From::Trigger, "if"},
      {"IF", From::Trigger, "if"},
      {"resistance_target", From::Trigger, "resistance_target"},
      {"political_power_gain", From::Modifier, "political_power_gain"},
      {"POLITICAL_POWER_GAIN", From::Modifier, "political_power_gain"},
      {"AND", From::Trigger, "AND"},
      {"and", From::None, ""},
      {"XOR", From::Effect, "XOR"},
      {"xor", From::None, ""},
      // A lower-cased trigger match beats an exact effect match.
      {"LOG", From::Trigger, "log"},
      {"(building_count_trigger)", From::Trigger, "(building_count_trigger)"},
      {"", From::None, ""},
      {"no_such_entry", From::None, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const HOI4Entity* e = find_entity(data, row.name);
    EXPECT_EQ(where(data, e), row.from);
    // An unexpected null is already reported by the map check above; the guard keeps this line
    // from dereferencing it.
    if (e != nullptr) EXPECT_EQ(e->name, row.found_name);
  }
}

TEST(GameDataLookups, FindEntityInEmptyMaps) {
  const AllDataV2 empty;
  // The capital letter makes the query differ from its lower-cased form, so both spellings have to
  // miss.
  EXPECT_EQ(find_entity(empty, "Anything"), nullptr);
  EXPECT_EQ(find_parameter(empty, "a", "b"), nullptr);
  EXPECT_EQ(find_chain_target(empty, Scope::Country, "owner"), nullptr);
  EXPECT_EQ(pushed_scope_of(empty, "Every_State"), std::nullopt);
}

TEST(GameDataLookups, FindParameter) {
  const AllDataV2& data = mini_game_data();
  struct Row {
    std::string_view entity;
    std::string_view parameter;
    std::string_view type;  // empty: not found
  };
  // Letter case is ignored in both names. An unknown entry and a known entry without the parameter
  // give the same null result.
  const Row rows[] = {
      {"distance_to", "target", "scope"}, {"distance_to", "TARGET", "scope"}, {"Distance_To", "value", "float"},
      {"distance_to", "missing", ""},     {"no_such_entry", "target", ""},    {"add_political_power", "target", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.entity) + "/" + std::string(row.parameter));
    const ParameterDef* p = find_parameter(data, row.entity, row.parameter);
    if (row.type.empty()) {
      EXPECT_EQ(p, nullptr);
    } else {
      // ASSERT leaves the test here, because the next line reads through p.
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->type, row.type);
    }
  }
}

TEST(GameDataLookups, FindChainTarget) {
  const AllDataV2& data = mini_game_data();
  struct Row {
    Scope scope;
    std::string_view key;
    std::optional<Scope> target;
  };
  // The result depends on the scope as well as the key: owner leads to Country from State,
  // Character and Unit, but to nothing from Country itself.
  const Row rows[] = {
      {Scope::Country, "capital_scope", Scope::State},
      {Scope::Country, "CAPITAL_SCOPE", Scope::State},
      {Scope::Country, "faction_leader", Scope::Country},
      {Scope::Country, "owner", std::nullopt},
      {Scope::State, "owner", Scope::Country},
      {Scope::State, "Controller", Scope::Country},
      {Scope::Character, "owner", Scope::Country},
      {Scope::Unit, "owner", Scope::Country},
      {Scope::Global, "owner", std::nullopt},
      {Scope::StrategicRegion, "owner", std::nullopt},
      {Scope::Unknown, "owner", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(scope_name(row.scope)) + "/" + std::string(row.key));
    const ChainTarget* t = find_chain_target(data, row.scope, row.key);
    if (!row.target) {
      EXPECT_EQ(t, nullptr);
    } else {
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->scope, *row.target);
    }
  }
}

TEST(GameDataLookups, ChainTargetsAreStoredUnderLowerCaseKeysOnly) {
  AllDataV2 data;
  // The inner key is stored with a capital. Both queries become "upper", which does not equal
  // "Upper", so both miss; unlike find_entity, there is no match on the exact spelling.
  data.scopes["Country"].chain_targets["Upper"] = ChainTarget{Scope::State, ""};
  EXPECT_EQ(find_chain_target(data, Scope::Country, "Upper"), nullptr);
  EXPECT_EQ(find_chain_target(data, Scope::Country, "upper"), nullptr);
}

TEST(GameDataLookups, PushedScopeOf) {
  const AllDataV2& data = mini_game_data();
  struct Row {
    std::string_view name;
    std::optional<Scope> scope;
  };
  // Scope::Unknown is a real answer and differs from an empty optional, which covers both entries
  // that open nothing and names that are not found.
  const Row rows[] = {
      {"every_state", Scope::State},
      {"Every_State", Scope::State},
      {"every_collection_element", Scope::Unknown},
      {"add_political_power", std::nullopt},
      {"no_such_entry", std::nullopt},
      {"political_power_gain", std::nullopt},
      // The trigger decides, although the effect of that name opens nothing.
      {"controller", Scope::Country},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(pushed_scope_of(data, row.name), row.scope) << row.name;
  }
}

TEST(GameDataLookups, TriggerWithoutPushedScopeHidesTheEffect) {
  AllDataV2 data;
  data.triggers["x"].name = "x";
  data.effects["x"].pushes_scope = Scope::State;
  // The search stops at the trigger although it opens nothing; falling through to the effect would
  // give State.
  EXPECT_EQ(pushed_scope_of(data, "x"), std::nullopt);
  data.triggers.clear();
  // With the trigger gone, X is lower-cased to x and reaches the effect.
  EXPECT_EQ(pushed_scope_of(data, "X"), std::optional<Scope>(Scope::State));
}

TEST(GameDataLookups, KeywordLists) {
  // Positions are pinned along with the size, so a reordering that touches them is noticed.
  EXPECT_EQ(SCOPE_KEYWORDS.size(), 14u);
  EXPECT_EQ(SCOPE_KEYWORDS[1], "PREV");
  EXPECT_EQ(SCOPE_KEYWORDS[2], "THIS");
  EXPECT_EQ(SCOPE_KEYWORDS[6], "FROM.FROM.FROM.FROM");
  EXPECT_EQ(SCOPE_KEYWORDS[13], "USA");
  EXPECT_EQ(LOC_SCRIPTED_FUNCTIONS.size(), 87u);
  EXPECT_EQ(LOC_SCRIPTED_FUNCTIONS.front(), "GetName");
  EXPECT_EQ(LOC_SCRIPTED_FUNCTIONS.back(), "GetLeader");
  const std::set<std::string_view> distinct(LOC_SCRIPTED_FUNCTIONS.begin(), LOC_SCRIPTED_FUNCTIONS.end());
  EXPECT_EQ(distinct.size(), LOC_SCRIPTED_FUNCTIONS.size());
}

}  // namespace
}  // namespace qmk
