#pragma once

#include <absl/container/flat_hash_map.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/scope.h"
#include "utils/shared_str.h"
#include "utils/line_col_range.h"

namespace qmk {

// Layer records of the kind maps. Every record holds the defined name (not
// the focus record), the defining file as recorded by the scan (not
// slash-normalised) and where the definition stands in it.

// The common record: custom modifiers, music stations, songs, sound falloffs,
// ace modifiers, continents, scripted localisation, country tag aliases and
// event namespaces.
struct DefinitionRecord {
  std::string name;
  SharedStr file;
  LineColRange range;
};

struct ScriptedDefinitionRecord {
  std::string name;
  SharedStr file;
  LineColRange range;
  bool excludes_ai = false;
};

struct IdeologyRecord {
  std::string name;
  std::vector<std::string> sub_ideologies;
  absl::flat_hash_map<std::string, LineColRange> sub_ideology_ranges;
  SharedStr file;
  LineColRange range;
};

struct SubIdeologyRecord {
  std::string name;
  SharedStr parent;  // the ideology whose types block lists it
  LineColRange range;
  SharedStr file;
};

struct TraitRecord {
  std::string name;
  std::string label;  // "Unit Leader Trait", "Country Leader Trait" or "Trait"
  SharedStr file;
  LineColRange range;
};

struct SpriteRecord {
  std::string name;
  std::string texture_file;
  SharedStr file;
  LineColRange range;
};

struct IdeaRecord {
  std::string name;
  std::string category;
  std::optional<std::string> picture;
  SharedStr file;
  LineColRange range;
};

struct CharacterRole {
  std::string role;
  std::vector<std::string> traits;
  std::optional<std::string> ideology;
  std::optional<std::string> idea_token;
  std::optional<std::int32_t> skill;
  std::optional<std::int32_t> attack_skill;
  std::optional<std::int32_t> defense_skill;
  std::optional<std::int32_t> planning_skill;
  std::optional<std::int32_t> logistics_skill;
  std::optional<std::int32_t> maneuvering_skill;
  std::optional<std::int32_t> coordination_skill;
};

struct CharacterRecord {
  std::string name;
  SharedStr file;
  LineColRange range;
  std::optional<std::string> name_key;
  std::optional<std::string> gender;
  std::optional<std::string> desc_key;
  absl::flat_hash_map<std::string, std::string> portraits;  // slot such as civilian_large -> sprite
  std::vector<CharacterRole> roles;
};

struct EventRecord {
  std::string name;
  std::string event_type;
  std::vector<std::string> triggered_events;  // ids the event fires
  SharedStr file;
  LineColRange range;
};

// How an occurrence of a variable stands for it.
enum class VariableRole : std::uint8_t {
  // The name item of a variable operation as the variables check counts it:
  // "set_variable = { x = 1 }", "var = x", "has_variable = x".
  Operation,
  // Another place that names the variable: an operation's item the check
  // does not count, a typed "var:x".
  Name,
  // A value read ("cost = x", "tag = SWI.x", the "my_s" of "my_s.x") or a
  // text's ("[?x]", "[x.GetName]"): the variable only where its name is known.
  Read,
};

// One occurrence of a variable: the site of its name (a scoped spelling's
// own part) in the file.
struct VariableRecord {
  SharedStr file;
  LineColRange range;
  VariableRole role = VariableRole::Name;
};

// One occurrence of an event target.
struct EventTargetRecord {
  std::string name;
  SharedStr file;
  LineColRange range;
  bool is_global = false;
  Scope scope = Scope::Unknown;
};

struct ProvinceRecord {
  std::string terrain;
  std::string province_type;
  SharedStr file;
  LineColRange range;
  std::uint32_t id = 0;
  std::uint32_t continent = 0;
  bool coastal = false;
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

struct DecisionRecord {
  std::string name;
  std::string category;
  SharedStr file;
  LineColRange range;
};

// A national focus: the name is the map key only.
struct FocusRecord {
  SharedStr file;
  LineColRange range;
};

struct MusicAssetRecord {
  std::string name;
  std::string audio_file;  // the music block's "file" text
  SharedStr file;
  LineColRange range;
};

struct SoundRecord {
  std::string name;
  std::string audio_file;  // the sound block's "file" text
  SharedStr file;
  LineColRange range;
};

struct SoundEffectRecord {
  std::string name;
  std::vector<std::string> sounds;
  SharedStr file;
  LineColRange range;
};

struct SoundCategoryRecord {
  std::string name;
  std::vector<std::string> effects;
  SharedStr file;
  LineColRange range;
};

struct BuildingRecord {
  std::string name;
  std::optional<std::int32_t> max_level;
  SharedStr file;
  LineColRange range;
};

struct ResourceRecord {
  std::string name;
  SharedStr file;
  LineColRange range;
  std::int32_t icon_frame = 0;
};

struct StateCategoryRecord {
  std::string name;
  std::optional<std::int32_t> local_building_slots;
  SharedStr file;
  LineColRange range;
};

// Custom achievements and ribbons.
struct AchievementRecord {
  std::string name;
  SharedStr file;
  LineColRange range;
  std::uint8_t is_ribbon = 0;  // 0 achievement, 1 ribbon
};

struct LeaderAbilityRecord {
  std::string name;
  SharedStr file;  // empty for a built-in ability
  LineColRange range;
  std::optional<std::string> name_key;
  std::optional<std::string> desc_key;
  std::optional<double> cost;
  std::optional<std::int32_t> duration;
  std::optional<std::int32_t> cooldown;
  std::optional<std::string> type;
  std::optional<bool> cancelable;
  std::optional<std::string> sound_effect;
  std::optional<std::string> icon;
  bool has_allowed = false;
  bool has_unit_modifiers = false;
  bool has_one_time_effect = false;
  bool has_ai_will_do = false;
};

struct AiStrategyPlanRecord {
  std::string name;
  SharedStr file;
  LineColRange range;
  bool has_ai_national_focuses = false;
  bool has_research = false;
  bool has_ideas = false;
  bool has_traits = false;
  bool has_ai_strategy = false;
  bool has_focus_factors = false;
  bool has_weight = false;
};

struct AiAreaRecord {
  std::string name;
  std::vector<std::string> continents;
  std::vector<std::uint32_t> strategic_regions;
  SharedStr file;
  LineColRange range;
};

enum class PortraitKind : std::uint8_t { Default, Continent, CountryTag };

struct PortraitRecord {
  std::string name;
  PortraitKind kind = PortraitKind::Default;
  std::optional<std::string> continent_name;
  bool has_army = false;
  bool has_navy = false;
  bool has_political = false;
  std::vector<std::string> political_ideologies;
  bool has_operative = false;
  bool has_scientist = false;
  bool has_male = false;
  bool has_female = false;
  std::vector<std::string> sprites;
  SharedStr file;
  LineColRange range;
};

struct AdjacencyRuleRecord {
  std::string name;
  std::vector<std::uint32_t> required_provinces;
  std::optional<std::uint32_t> icon;
  SharedStr file;
  LineColRange range;
};

struct StrategicRegionRecord {
  std::string name;
  std::vector<std::uint32_t> provinces;
  std::optional<std::string> weather;
  std::optional<std::string> naval_terrain;
  SharedStr file;
  LineColRange range;
  std::uint32_t id = 0;
};

struct TerrainRecord {
  std::string name;
  SharedStr file;
  LineColRange range;
  bool naval_terrain = false;
  bool is_water = false;
};

struct BopRange {
  std::string id;
  double min = 0;
  double max = 0;
};

struct BopSide {
  std::string id;
  std::optional<std::string> icon;
  std::vector<BopRange> ranges;
};

struct BopRecord {
  std::string name;
  std::optional<double> initial_value;
  std::optional<std::string> left_side;
  std::optional<std::string> right_side;
  std::optional<std::string> decision_category;
  std::vector<BopSide> sides;
  std::vector<BopRange> ranges;
  SharedStr file;
  LineColRange range;
};

struct TextColorRecord {
  std::string name;  // the colour letter
  SharedStr file;
  LineColRange range;
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
};

struct CountryTagRecord {
  std::string tag;   // the defined name
  std::string name;  // the country name from a file name; may be empty
  SharedStr file;
  LineColRange range;
  bool dynamic = false;
};

struct EnableBuilding {
  std::string building;
  std::int32_t level = 0;
};

struct TechnologyRecord {
  std::optional<double> research_cost;
  std::string name;
  std::vector<std::string> categories;
  std::vector<std::string> path;  // the technologies it leads to
  std::vector<std::string> xor_;
  std::vector<std::string> dependencies;
  std::vector<std::string> enable_subunits;
  std::vector<std::string> enable_equipments;
  std::vector<std::string> enable_equipment_modules;
  std::vector<std::string> sub_technologies;
  std::optional<std::string> folder;
  std::optional<EnableBuilding> enable_building;
  std::optional<std::int32_t> start_year;
  SharedStr file;
  LineColRange range;
};

// Technology categories (is_folder 0) and technology folders (is_folder 1).
struct TechnologyTagRecord {
  std::string name;
  std::optional<std::string> ledger;
  SharedStr file;
  LineColRange range;
  std::uint8_t is_folder = 0;
  bool doctrine = false;
};

struct StateRecord {
  std::string name;
  SharedStr file;
  LineColRange range;
  std::uint32_t id = 0;
};

struct DivisionTemplateRecord {
  std::string name;
  std::vector<std::string> regiments;
  std::vector<std::string> support;
  SharedStr file;
  LineColRange range;
  // Made by an effect, not defined by an order of battle: it counts as known
  // to the country but is never the definition in force.
  bool created = false;
};

struct FleetRecord {
  std::string name;
  std::optional<std::uint32_t> naval_base;
  SharedStr file;
  LineColRange range;
};

struct UnitTypeRecord {
  std::string name;
  std::vector<std::string> types;
  std::vector<std::string> categories;
  std::optional<std::string> abbreviation;
  std::optional<std::string> group;
  SharedStr file;
  double combat_width = 0;
  LineColRange range;
  bool is_support = false;
};

// Map objects, published as whole lists.

struct SupplyNodeRecord {
  SharedStr file;
  std::uint32_t level = 0;
  std::uint32_t province = 0;
  std::uint32_t line = 0;
};

struct RailwayRecord {
  std::vector<std::uint32_t> provinces;
  SharedStr file;
  std::uint32_t level = 0;
  std::uint32_t line = 0;
};

struct MapBuildingRecord {
  std::string building;
  SharedStr file;
  double x = 0, y = 0, z = 0, rotation = 0;
  std::uint32_t state = 0;
  std::uint32_t sea_province = 0;
  std::uint32_t line = 0;
};

struct UnitStackRecord {
  SharedStr file;
  double x = 0, y = 0, z = 0, rotation = 0, offset = 0;
  std::uint32_t province = 0;
  std::uint32_t stack_type = 0;
  std::uint32_t line = 0;
};

struct WeatherPositionRecord {
  std::string size;
  SharedStr file;
  double x = 0, y = 0, z = 0;
  std::uint32_t region = 0;
  std::uint32_t line = 0;
};

struct AdjacencyRecord {
  std::string adjacency_type;
  std::string rule;
  SharedStr file;
  std::uint32_t from = 0;
  std::uint32_t to = 0;
  std::int32_t through = -1;
  std::uint32_t line = 0;
};

}  // namespace qmk
