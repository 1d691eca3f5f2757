/*
 * Answers, for a script key or for a block and an item in it, whether the value there is read as a
 * number, as a scope or as the name of a variable. The number and scope questions draw on the sets
 * of the game database, for bare keys together with fixed lists; the loop and array questions rest
 * on fixed lists alone. Input may be in any letter case: it is lowered before a lookup, or
 * compared without regard to case.
 */
#include "data/variable_reads.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "data/database_value_keys.h"
#include "data/hoi4_data.h"
#include "utils/ascii_case.h"

namespace qmk {
namespace {

// Keys the game's files give both a number and a variable, lower case, that
// the game database lists as no modifier and gives no number
// (`database_number_keys`).
constexpr std::string_view kNumberKeys[] = {
    "add", "add_divisional_commander_xp", "air_ratio", "air_spirit_category_type_cost_factor",
    "aircraft_manufacturer_cost_factor", "amount", "army_ratio", "army_spirit_category_type_cost_factor",
    "attacker", "base", "bunker_max_level_terrain_limit", "chance", "cic", "coastal_bunker_max_level_terrain_limit",
    "communism", "communism_drift", "convoy", "convoy_1", "cost", "count", "country_resource_chromium",
    "country_resource_oil", "country_resource_tungsten", "days", "days_mission_timeout", "days_re_enable",
    "days_remove", "defender", "democratic", "democratic_drift", "division_cap", "economy_cost_factor", "factor",
    "fascism", "fascism_acceptance", "fascism_drift", "frame", "generator", "high_command_cost_factor",
    "industrial_concern_cost_factor", "infantry_equipment", "level", "materiel_manufacturer_cost_factor",
    "mobilization_laws_cost_factor", "motorized_equipment_1", "naval_manufacturer_cost_factor", "navy_ratio",
    "navy_spirit_category_type_cost_factor", "neutrality", "neutrality_drift", "num_of_controlled_factories",
    "political_advisor_cost_factor", "popularity", "production_speed_air_base_factor",
    "production_speed_air_facility_factor", "production_speed_anti_air_building_factor",
    "production_speed_arms_factory_factor", "production_speed_bunker_factor",
    "production_speed_coastal_bunker_factor", "production_speed_dockyard_factor",
    "production_speed_fuel_silo_factor", "production_speed_industrial_complex_factor",
    "production_speed_infrastructure_factor", "production_speed_naval_base_factor",
    "production_speed_nuclear_facility_factor", "production_speed_nuclear_reactor_factor",
    "production_speed_radar_station_factor", "production_speed_rail_way_factor",
    "production_speed_supply_node_factor", "production_speed_synthetic_refinery_factor", "random_days", "ratio",
    "set_compliance", "size", "sp_naval_ice_carrier_speed_factor", "sp_nuclear_bomb_speed_factor",
    "sp_tag_artillery_speed_factor", "sp_tag_helicopter_speed_factor", "sp_tag_jet_speed_factor",
    "sp_tag_nuclear_power_speed_factor", "sp_tag_nuclear_warfare_speed_factor", "sp_tag_rocket_speed_factor",
    "sp_tag_submarine_speed_factor", "sp_tag_tank_speed_factor", "specialization_nuclear_speed_factor",
    "state_resource_chromium", "state_resource_steel", "tank_manufacturer_cost_factor", "target",
    "theorist_cost_factor", "trade_laws_cost_factor", "unit_artillery_brigade_design_cost_factor",
    "unit_camelry_design_cost_factor", "unit_cavalry_design_cost_factor", "unit_infantry_design_cost_factor",
};

// Modifiers of the game's dynamic modifiers that the game database does not
// list, lower case; the game gives them variables only.
constexpr std::string_view kUnlistedModifiers[] = {
    "sp_air_helicopter_speed_factor", "sp_air_intercontinental_bomber_speed_factor",
    "sp_air_mothership_aircraft_speed_factor", "sp_commercial_nuclear_reactor_speed_factor",
    "sp_land_land_cruiser_speed_factor", "sp_naval_modern_battleship_speed_factor",
    "sp_naval_modern_carrier_speed_factor", "sp_nuclear_warheads_speed_factor", "state_resource_aluminium",
    "state_resource_tungsten", "temporary_state_resource_aluminium", "temporary_state_resource_chromium",
    "temporary_state_resource_oil", "temporary_state_resource_rubber", "temporary_state_resource_steel",
    "temporary_state_resource_tungsten",
};

// Keys the game's files give both a scope (a country tag or a keyword) and
// a variable that holds one, lower case, that the game database gives no
// scope target (`database_scope_keys`): "controller" of a state's history
// and of "set_state_province_controller", "owner" of "create_unit",
// "scope" of the dynamic modifiers, "occupied_country_tag".
constexpr std::string_view kScopeTargetKeys[] = {"controller", "occupied_country_tag", "owner", "scope"};

// Matched without looking at the enclosing block, so a key belongs here just when it names a
// variable in every block it can stand in.
constexpr std::array<std::string_view, 4> kNameKeysAnywhere = {"array", "target_array", "var", "variable"};

// Serves two questions: reads_array_short_form_value asks by operation alone, and
// reads_operation_item adds the item, so a name added here changes both answers.
constexpr std::array<std::string_view, 5> kArrayReadOperations = {
    "add_to_array", "add_to_temp_array", "remove_from_array", "remove_from_temp_array", "is_in_array"};

constexpr std::array<std::string_view, 4> kRandomOperations = {
    "set_variable_to_random", "set_temp_variable_to_random", "randomize_variable", "randomize_temp_variable"};

// The loops and their items that name a temporary variable the loop sets:
// the element, the index or the number, and the variable that stops it.
constexpr std::pair<std::string_view, std::string_view> kLoopNameItems[] = {
    {"all_of", "index"},          {"all_of", "value"},           {"any_of", "index"},
    {"any_of", "value"},          {"for_each_loop", "break"},    {"for_each_loop", "index"},
    {"for_each_loop", "value"},   {"for_each_scope_loop", "break"}, {"for_loop_effect", "break"},
    {"for_loop_effect", "value"}, {"while_loop_effect", "break"},
};

// Exact comparison, entry by entry: `lower` must already be lowered and the lists must hold
// lower-case text, or a match is missed. It takes both plain arrays and std::array, as std::begin
// and std::end serve either.
template <class Keys>
bool lower_one_of(std::string_view lower, const Keys& keys) {
  return std::find(std::begin(keys), std::end(keys), lower) != std::end(keys);
}

}  // namespace

bool takes_number(std::string_view key) {
  const std::string lower = ascii_lower(key);
  // The fixed lists come first, so "cost" is settled without touching GAME_DATA, which must be set
  // by the time a key misses both lists.
  return lower_one_of(lower, kNumberKeys) || lower_one_of(lower, kUnlistedModifiers) ||
         GAME_DATA->modifiers.contains(lower) || database_number_keys().anywhere.contains(lower);
}

namespace {

// Two lookups: the block's entry leads to the set of its items, and the item is sought in that
// set. An entry the database does not list gives false, whatever the item.
bool holds_item(const DatabaseValueKeys& keys, std::string_view entry, std::string_view item) {
  const auto found = keys.items.find(ascii_lower(entry));
  return found != keys.items.end() && found->second.contains(ascii_lower(item));
}

}  // namespace

bool item_takes_number(std::string_view entry, std::string_view item) {
  return holds_item(database_number_keys(), entry, item);
}

bool takes_scope(std::string_view key) {
  const std::string lower = ascii_lower(key);
  // "Owner" is lowered to "owner" and found in the fixed list, so the database set is not
  // consulted for it.
  return lower_one_of(lower, kScopeTargetKeys) || database_scope_keys().anywhere.contains(lower);
}

bool item_takes_scope(std::string_view entry, std::string_view item) {
  return holds_item(database_scope_keys(), entry, item);
}

bool has_read_items(std::string_view entry) {
  const std::string lower = ascii_lower(entry);
  // Tests just that the entry is present, not that its item set holds something; one hit in either
  // table is enough.
  return database_number_keys().items.contains(lower) || database_scope_keys().items.contains(lower);
}

// Both halves of one pair have to match: "value" counts under for_loop_effect but not under
// for_each_scope_loop, whose one row is "break".
bool names_loop_variable(std::string_view loop, std::string_view item) {
  return std::any_of(std::begin(kLoopNameItems), std::end(kLoopNameItems), [&](const auto& entry) {
    return equals_ignore_ascii_case(item, entry.second) && equals_ignore_ascii_case(loop, entry.first);
  });
}

// The lowered string is a temporary that lasts until the end of the full expression, so the view
// passed to lower_one_of stays valid during the search.
bool names_variable_anywhere(std::string_view key) { return lower_one_of(ascii_lower(key), kNameKeysAnywhere); }

bool reads_array_short_form_value(std::string_view operation) {
  return lower_one_of(ascii_lower(operation), kArrayReadOperations);
}

// The operation picks the set of items: the random ones accept "min" and "max", the array ones
// "value" and "index", and the rest accept nothing. So ("Randomize_Variable", "MAX") is true,
// while ("randomize_variable", "value") is false.
bool reads_operation_item(std::string_view operation, std::string_view child) {
  const std::string op = ascii_lower(operation);
  const std::string key = ascii_lower(child);
  if (lower_one_of(op, kRandomOperations)) return key == "min" || key == "max";
  return lower_one_of(op, kArrayReadOperations) && (key == "value" || key == "index");
}

}  // namespace qmk
