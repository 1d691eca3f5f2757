/*
 * Checks the embedded game data and the lookups over it: table sizes, names and descriptions,
 * links between scopes, transparent block types, search order and known keys. The tests share the
 * GAME_* tables but only read them, so they do not depend on each other's order. Exact counts and
 * lists have to change together with the data, while the lower bounds leave room for growth.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "data/game_lookups.h"
#include "data/hoi4_data.h"
#include "data/known_keys.h"

namespace qmk {
namespace {

TEST(GameDataEmbedded, LoadsWithTheExpectedSizes) {
  const GameDataParse parsed = parse_game_data(embedded_game_data_text());
  // Stops the test with the parser's own error before the shared tables are used.
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  EXPECT_GE(GAME_EFFECTS->size(), 500u);
  EXPECT_GE(GAME_TRIGGERS->size(), 500u);
  EXPECT_GE(GAME_MODIFIERS->size(), 650u);
  EXPECT_EQ(GAME_DATA->version, 3u);
}

TEST(GameDataEmbedded, EveryEntryIsNamedAndDescribed) {
  // The list holds pointers to the tables, so none of them is copied.
  for (const EntityMap* map : {&*GAME_TRIGGERS, &*GAME_EFFECTS, &*GAME_MODIFIERS}) {
    for (const auto& [key, entity] : *map) {
      // An entry repeats its map key as its name; code holding just the entry can then still tell
      // which one it is.
      EXPECT_EQ(entity.name, key);
      EXPECT_FALSE(entity.description.empty()) << key;
    }
  }
}

TEST(GameDataEmbedded, ScopesMap) {
  const auto& scopes = GAME_DATA->scopes;
  // Together with the five names looked up below, this count rules out a further scope.
  EXPECT_EQ(scopes.size(), 5u);
  for (std::string_view name : {"Global", "Country", "State", "Unit", "Character"}) {
    const auto it = scopes.find(std::string(name));
    // Has to end the test on failure, since the next line dereferences the iterator.
    ASSERT_NE(it, scopes.end()) << name;
    EXPECT_FALSE(it->second.description.empty()) << name;
  }
  EXPECT_TRUE(scopes.at("Global").chain_targets.empty());
  struct Link {
    Scope from;
    std::string_view key;
    Scope to;
  };
  // "owner" occurs under three scopes, so a link is identified by its starting scope and key
  // together.
  const Link links[] = {
      {Scope::Character, "owner", Scope::Country},
      {Scope::Country, "capital_scope", Scope::State},
      {Scope::Country, "faction_leader", Scope::Country},
      {Scope::Country, "overlord", Scope::Country},
      {Scope::State, "controller", Scope::Country},
      {Scope::State, "owner", Scope::Country},
      {Scope::Unit, "owner", Scope::Country},
  };
  // One link from Character, three from Country, two from State and one from Unit make 7. An added
  // link breaks this sum; a missing or redirected one fails in the loop below.
  std::size_t total = 0;
  for (const auto& [name, info] : scopes) total += info.chain_targets.size();
  EXPECT_EQ(total, std::size(links));
  for (const Link& link : links) {
    const ChainTarget* target = find_chain_target(link.from, link.key);
    ASSERT_NE(target, nullptr) << link.key;
    EXPECT_EQ(target->scope, link.to) << link.key;
    EXPECT_FALSE(target->restriction.empty()) << link.key;
  }
}

TEST(GameDataEmbedded, TransparentBlockTypes) {
  // Compared as a whole vector, so order counts too: byte order, with capitals before small
  // letters. A new type belongs at its sorted place.
  const std::vector<std::string> expected{"AND",
                                          "NOT",
                                          "OR",
                                          "allowed",
                                          "chance",
                                          "count_triggers",
                                          "custom_override_tooltip",
                                          "custom_trigger_tooltip",
                                          "effect_tooltip",
                                          "for_each_loop",
                                          "for_each_scope_loop",
                                          "for_loop_effect",
                                          "hidden_effect",
                                          "hidden_trigger",
                                          "if",
                                          "limit",
                                          "option",
                                          "random",
                                          "random_list",
                                          "trigger",
                                          "while_loop_effect"};
  EXPECT_EQ(GAME_DATA->transparent_block_types, expected);
}

// The usage scopes follow the game's own documentation of these entries.
TEST(GameDataEmbedded, KnownEntriesCarryTheGamesScopes) {
  struct Row {
    std::string_view name;
    const EntityMap* map;
    std::vector<Scope> usage;
  };
  const Row rows[] = {
      {"add_political_power", &*GAME_EFFECTS, {Scope::Country}},
      {"distance_to", &*GAME_TRIGGERS, {Scope::State}},
      {"political_power_gain", &*GAME_MODIFIERS, {Scope::Country}},
  };
  for (const Row& row : rows) {
    // Names the row in failure messages, since the checks below do not print it themselves.
    SCOPED_TRACE(row.name);
    const HOI4Entity* e = find_entity(row.name);
    ASSERT_NE(e, nullptr);
    // Compares addresses, not contents: the lookup must return the element stored in the expected
    // table, so a copy or a namesake from another table fails.
    EXPECT_EQ(e, &row.map->at(std::string(row.name)));
    EXPECT_EQ(e->scopes.usage, row.usage);
    EXPECT_FALSE(e->pushes_scope.has_value());
  }
  const ParameterDef* target = find_parameter("distance_to", "target");
  ASSERT_NE(target, nullptr);
  // "target" must be given, while for "value" it is enough that the parameter exists.
  EXPECT_FALSE(target->optional);
  EXPECT_NE(find_parameter("distance_to", "value"), nullptr);
}

TEST(GameDataEmbedded, SearchOrderOverSharedNames) {
  // Names that are both a trigger and an effect, or a trigger and a modifier,
  // find the trigger.
  for (std::string_view name : {"if", "log", "set_temp_variable", "resistance_target"}) {
    const HOI4Entity* e = find_entity(name);
    ASSERT_NE(e, nullptr) << name;
    EXPECT_EQ(e, &GAME_TRIGGERS->at(std::string(name))) << name;
  }
  // Shows that the names really are shared; without these entries the loop above would pass
  // whatever the search order.
  EXPECT_NE(GAME_EFFECTS->find(std::string("if")), GAME_EFFECTS->end());
  EXPECT_NE(GAME_MODIFIERS->find(std::string("resistance_target")), GAME_MODIFIERS->end());
  EXPECT_EQ(pushed_scope_of("every_state"), std::optional<Scope>(Scope::State));
  // The lookup must ignore letter case here, and the next line covers a known entry that pushes no
  // scope.
  EXPECT_EQ(pushed_scope_of("Every_State"), std::optional<Scope>(Scope::State));
  EXPECT_EQ(pushed_scope_of("add_political_power"), std::nullopt);
}

TEST(GameDataEmbedded, KnownKeysHoldEveryEntryName) {
  const KnownKeys keys = build_known_keys();
  for (const EntityMap* map : {&*GAME_TRIGGERS, &*GAME_EFFECTS, &*GAME_MODIFIERS}) {
    for (const auto& [name, entity] : *map) EXPECT_TRUE(keys.contains(name)) << name;
  }
  // Keys required besides the loop above; ROOT and AND are asked for in capitals and in small
  // letters.
  for (std::string_view key : {"ROOT", "root", "AND", "and", "state_target", "controller_priority"}) {
    EXPECT_TRUE(keys.contains(std::string(key))) << key;
  }
}

}  // namespace
}  // namespace qmk
