/*
 * Builds the stages that read provinces, states, supply lines, map objects, adjacencies, strategic
 * regions, terrain, modifiers, buildings, decisions, resources and state categories into the
 * symbol index. A stage selects its files when it is built, its body parses them and hands the
 * result back, and its store puts that result in place on the scanning thread and logs a count.
 * Provinces, states and the single_map_task kinds come out of the body as shard tables, so their
 * stores swap them in; the others are inserted or published by the store. Decision categories are
 * a follow-up stage, returned by the store of decisions.
 */
#include <array>
#include <tuple>

#include "extract/decisions.h"
#include "scanner/full_scan_tasks.h"
#include "scanner/raw_file_jobs.h"
#include "scanner/scan_jobs.h"

namespace qmk {

namespace fs = std::filesystem;

namespace {

bool is_csv_key(std::string_view key) { return has_extension(key, "csv"); }

// The size is spelled out: a pair added without raising 22 does not compile, while one removed
// without lowering it leaves an empty pair that the modifiers store would insert under an empty
// name. The keys cannot be derived from the names by one rule: political_power_factor gains a
// prefix and capitals, breakthrough_factor also loses its suffix, and experience_gain_air_factor
// gives a key with no prefix.
constexpr std::array<std::pair<std::string_view, std::string_view>, 22> BUILTIN_MODIFIER_MAPPINGS = {{
    {"breakthrough_factor", "MODIFIER_BREAKTHROUGH"},
    {"shore_bombardment_bonus", "MODIFIER_SHORE_BOMBARDMENT"},
    {"monthly_population", "MODIFIER_GLOBAL_MONTHLY_POPULATION"},
    {"conscription", "MODIFIER_CONSCRIPTION_FACTOR"},
    {"refit_ic_cost", "MODIFIER_INDUSTRIAL_REFIT_IC_COST_FACTOR"},
    {"experience_gain_factor", "MODIFIER_XP_GAIN_FACTOR"},
    {"resistance_damage_to_garrison", "MODIFIER_RESISTANCE_DAMAGE_TO_GARRISONS"},
    {"compliance_gain", "MODIFIER_COMPLIANCE_GAIN_ADD"},
    {"army_strength_factor", "MODIFIER_ARMY_STRENGTH"},
    {"navy_visibility", "MODIFIER_NAVAL_VISIBILITY_FACTOR"},
    {"experience_gain_air_factor", "experience_gain_air"},
    {"political_power_factor", "MODIFIER_POLITICAL_POWER_FACTOR"},
    {"stability_factor", "MODIFIER_STABILITY_FACTOR"},
    {"war_support_factor", "MODIFIER_WAR_SUPPORT_FACTOR"},
    {"war_stability_factor", "MODIFIER_WAR_STABILITY_FACTOR"},
    {"army_morale_factor", "MODIFIER_ARMY_MORALE_FACTOR"},
    {"industrial_capacity_factory", "MODIFIER_INDUSTRIAL_CAPACITY_FACTOR"},
    {"consumer_goods_factor", "MODIFIER_CONSUMER_GOODS_FACTOR"},
    {"local_resources_factor", "MODIFIER_LOCAL_RESOURCES_FACTOR"},
    {"non_core_manpower", "MODIFIER_NON_CORE_MANPOWER"},
    {"research_speed_factor", "MODIFIER_RESEARCH_SPEED_FACTOR"},
    {"production_speed_buildings_factor", "MODIFIER_PRODUCTION_SPEED_BUILDINGS_FACTOR"},
}};

// Called from the store of the decisions task, so its files are selected at that point and not
// when the tasks are added. The file lists that ctx refers to have to live until then.
ScanStage decision_category_stage(const ScanTaskContext& ctx) {
  SymbolIndex& index = ctx.index;
  return make_stage(
      "decision categories",
      [files = ctx.select(ScanKind::DecisionCategories), patterns = ctx.patterns()]() {
        DecisionCategoryFiles out;
        scan_decision_category_files(files, patterns, out);
        return out;
      },
      [&ctx, &index](DecisionCategoryFiles&& r) {
        // Both maps are refilled here, whereas store_kind leaves the by-file map empty. A name
        // found in two files stands in both lists but once in the set: {x, y} in one file and {y}
        // in another make 2 categories.
        index.decision_categories.clear();
        index.decision_categories_by_file.clear();
        for (auto& [file, names] : r) {
          std::vector<SharedStr> list;
          list.reserve(names.size());
          for (const std::string& name : names) {
            // One SharedStr serves the set and the list. The insert has to come first, because
            // push_back moves the string away.
            SharedStr shared(name);
            index.decision_categories.insert(shared);
            list.push_back(std::move(shared));
          }
          index.decision_categories_by_file.insert(index.intern_str(file), std::move(list));
        }
        ctx.info(fmt::format("Total: Loaded {} decision categories", index.decision_categories.size()));
      });
}

// Every region's layers, and the layer in force of each id.
std::size_t store_regions(const ScanTaskContext& ctx, LayeredNumberedOutput<StrategicRegionRecord>&& out) {
  SymbolIndex& index = ctx.index;
  index.strategic_regions.clear();
  index.strategic_region_layers.clear();
  for (auto& [id, value] : out) {
    // Ordering comes first so that current() sees the layers in scan-root order, and the current
    // layer is stored before the move empties value. An id with two layers is one entry in both
    // maps and counts once.
    order_layers_by_root(value, ctx.input.roots);
    index.strategic_regions.insert(id, value.current());
    index.strategic_region_layers.insert(id, std::move(value));
  }
  out.clear();
  // Emptied after the region maps are filled, the order that store_kind keeps and explains.
  index.strategic_regions_by_file.clear();
  return index.strategic_regions.size();
}

}  // namespace

// The stores hold ctx by reference, so the ScanTaskContext has to outlive the stages appended here
// and any stage they lead to. File lists and ignore patterns are held by the bodies themselves.
void add_map_tasks(const ScanTaskContext& ctx, std::vector<ScanStage>& out) {
  SymbolIndex& index = ctx.index;

  out.push_back(make_stage(
      "province definitions",
      [files = ctx.select({"map"}, is_csv_key), roots = ctx.input.roots, patterns = ctx.patterns(),
       &provinces = index.provinces]() {
        return numbered_shard_tables(provinces, scan_province_definitions(files, roots, patterns));
      },
      [&ctx, &index](ShardTables<ShardedMap<std::uint32_t, ProvinceRecord>>&& tables) {
        // No clear() is needed: a shard that received no province still has an empty table in the
        // list, so its old entries go too. The shards are swapped one by one, each under its own
        // lock, so the map does not change as a whole in one step.
        replace_shards(index.provinces, tables);
        ctx.info(fmt::format("Total: Loaded {} province definitions", index.provinces.size()));
      }));

  out.push_back(make_stage(
      "states",
      [files = ctx.select({"history/states"}, is_txt_key), patterns = ctx.patterns(), &states = index.states]() {
        NumberedOutput<StateRecord> r;
        scan_state_files(files, patterns, r);
        return numbered_shard_tables(states, std::move(r));
      },
      [&ctx, &index](ShardTables<ShardedMap<std::uint32_t, StateRecord>>&& tables) {
        replace_shards(index.states, tables);
        ctx.info(fmt::format("Loaded {} states", index.states.size()));
      }));

  // The file list is not narrowed by extension: any_key passes all files under "map", and the scan
  // function gets them in one call that fills both lists.
  out.push_back(make_stage(
      "supply nodes and railways",
      [files = ctx.select({"map"}, any_key), patterns = ctx.patterns()]() {
        std::pair<std::vector<SupplyNodeRecord>, std::vector<RailwayRecord>> r;
        scan_supply_files(files, patterns, r.first, r.second);
        return r;
      },
      [&ctx, &index](auto&& r) {
        publish_supply_nodes(index, std::move(r.first));
        publish_railways(index, std::move(r.second));
        // The records have been moved out of r, so the counts come from the published snapshots.
        // Logging before the publish calls would count the former lists.
        auto& slots = index.map_object_snapshots;
        ctx.info(fmt::format("Loaded {} supply nodes, {} railways", slots.supply_nodes.load()->size(),
                             slots.railways.load()->size()));
      }));

  out.push_back(make_stage(
      "map objects",
      [files = ctx.select({"map"}, any_key), patterns = ctx.patterns()]() {
        // The positions tie body and store together: 0 is buildings, 1 unit stacks, 2 weather
        // positions. Changing the order here means changing the scan call and the publish calls
        // with it.
        std::tuple<std::vector<MapBuildingRecord>, std::vector<UnitStackRecord>, std::vector<WeatherPositionRecord>>
            r;
        scan_map_object_files(files, patterns, std::get<0>(r), std::get<1>(r), std::get<2>(r));
        return r;
      },
      [&ctx, &index](auto&& r) {
        publish_map_buildings(index, std::move(std::get<0>(r)));
        publish_unit_stacks(index, std::move(std::get<1>(r)));
        publish_weather_positions(index, std::move(std::get<2>(r)));
        auto& slots = index.map_object_snapshots;
        ctx.info(fmt::format("Loaded {} map buildings, {} unit stacks, {} weather positions",
                             slots.map_buildings.load()->size(), slots.unit_stacks.load()->size(),
                             slots.weather_positions.load()->size()));
      }));

  out.push_back(make_stage(
      "adjacencies",
      [files = ctx.select({"map"}, any_key), patterns = ctx.patterns()]() {
        std::pair<ExtractorOutput<AdjacencyRuleRecord>, std::vector<AdjacencyRecord>> r;
        scan_adjacency_files(files, patterns, r.first, r.second);
        return r;
      },
      [&ctx, &index](auto&& r) {
        publish_adjacencies(index, std::move(r.second));
        // This overload has no by-file map and does no ordering by root: a rule becomes a single
        // layer under its name. It returns the size of the map, which the log line needs after
        // r.first is moved from.
        const std::size_t rules = store_kind(index.adjacency_rules, std::move(r.first));
        ctx.info(fmt::format("Loaded {} adjacencies, {} adjacency rules",
                             index.map_object_snapshots.adjacencies.load()->size(), rules));
      }));

  out.push_back(make_stage(
      "strategic regions",
      [files = ctx.select(ScanKind::StrategicRegions), patterns = ctx.patterns()]() {
        LayeredNumberedOutput<StrategicRegionRecord> r;
        scan_strategic_region_files(files, patterns, r);
        return r;
      },
      [&ctx, &index](LayeredNumberedOutput<StrategicRegionRecord>&& r) {
        // The store happens while the argument is evaluated, so the logged number is that of the
        // new regions. Dropping this line would drop the store as well.
        ctx.info(fmt::format("Loaded {} strategic regions", store_regions(ctx, std::move(r))));
      }));

  // The last argument is kept as a string_view until the store runs, so it should be a literal. It
  // is formatted at run time with one value, the map's size, so a wrong placeholder shows up as an
  // exception during the scan and not when compiling.
  out.push_back(single_map_task<TerrainRecord>(ctx, "terrain", ctx.select(ScanKind::Terrain),
                                               scan_terrain_files, index.terrain, index.terrain_by_file,
                                               "Loaded {} terrain categories"));

  out.push_back(make_stage(
      "modifiers",
      [files = ctx.select(ScanKind::Modifiers), patterns = ctx.patterns()]() {
        LayeredOutput<DefinitionRecord> r;
        scan_modifier_files(files, patterns, r);
        return r;
      },
      [&ctx, &index](LayeredOutput<DefinitionRecord>&& r) {
        const std::size_t custom = store_kind(ctx, index.custom_modifiers, index.custom_modifiers_by_file, std::move(r));
        // modifier_mappings is not cleared first; the same fixed names go in on every scan. The
        // custom modifiers above are replaced as a whole.
        for (const auto& [name, key] : BUILTIN_MODIFIER_MAPPINGS) {
          index.modifier_mappings.insert(SharedStr(name), std::string(key));
        }
        ctx.info(fmt::format("Total: Loaded {} custom modifiers and {} builtin mappings", custom,
                             index.modifier_mappings.size()));
      }));

  out.push_back(single_map_task<BuildingRecord>(ctx, "buildings", ctx.select(ScanKind::Buildings),
                                                scan_building_files, index.buildings, index.buildings_by_file,
                                                "Total: Loaded {} buildings"));

  out.push_back(make_stage(
      "decisions",
      [files = ctx.select(ScanKind::Decisions), patterns = ctx.patterns()]() {
        LayeredOutput<DecisionRecord> r;
        scan_decision_files(files, patterns, r);
        return r;
      },
      [&ctx, &index](LayeredOutput<DecisionRecord>&& r) {
        ctx.info(fmt::format("Total: Loaded {} decisions",
                             store_kind(ctx, index.decisions, index.decisions_by_file, std::move(r))));
        // Returning a stage makes make_stage's wrapper pass it on as the task's next stage, so the
        // categories are read after the decisions are in the index.
        return decision_category_stage(ctx);
      }));

  out.push_back(single_map_task<ResourceRecord>(ctx, "resources", ctx.select(ScanKind::Resources),
                                                scan_resource_files, index.resources, index.resources_by_file,
                                                "Total: Loaded {} resources"));
  // The map and the by-file map passed here must belong to the same kind: the store swaps the
  // first and empties the second. Both are held by reference until then.
  out.push_back(single_map_task<StateCategoryRecord>(ctx, "state categories",
                                                     ctx.select(ScanKind::StateCategories),
                                                     scan_state_category_files, index.state_categories,
                                                     index.state_categories_by_file,
                                                     "Total: Loaded {} state categories"));
}

}  // namespace qmk
