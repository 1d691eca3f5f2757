/*
 * Appends the stages for countries, technologies, units and the orders of battle to the caller's
 * list. File lists are chosen while the stages are built; the bodies own or share what they read
 * and return records, and only the stores touch the index. Most stages fill one table and end
 * there. Technologies also rebuild a graph from the stored table, and the orders of battle are
 * split into parts that run separately and are joined in a single store.
 */
#include "index/reference_graph.h"
#include "scanner/full_scan_tasks.h"
#include "scanner/split_stage.h"
#include "scanner/raw_file_jobs.h"
#include "scanner/scan_kinds.h"
#include "scanner/scan_jobs.h"

namespace qmk {

namespace {

bool is_gfx_key(std::string_view key) { return has_extension(key, "gfx"); }

}  // namespace

void add_country_tasks(const ScanTaskContext& ctx, std::vector<ScanStage>& out) {
  SymbolIndex& index = ctx.index;

  out.push_back(single_map_task<AiAreaRecord>(ctx, "AI areas", ctx.select(ScanKind::AiAreas),
                                              scan_ai_area_files, index.ai_areas, index.ai_areas_by_file, "Total: Loaded {} AI areas"));
  out.push_back(single_map_task<DefinitionRecord>(ctx, "continents", ctx.select(ScanKind::Continents),
                                                  scan_continent_files, index.continents, index.continents_by_file,
                                                  "Total: Loaded {} continent definitions"));
  out.push_back(single_map_task<PortraitRecord>(ctx, "portraits", ctx.select(ScanKind::Portraits),
                                                scan_portrait_files, index.portraits, index.portraits_by_file,
                                                "Total: Loaded {} portrait definitions"));
  out.push_back(single_map_task<CountryTagRecord>(
      ctx, "country tags", ctx.select(ScanKind::CountryFiles),
      scan_country_files, index.country_tags, index.country_tags_by_file, "Loaded {} country tags"));

  // Written out by hand because this task logs no total line; the count that store_kind returns is
  // dropped.
  out.push_back(make_stage(
      "country tag aliases",
      [files = ctx.select(ScanKind::CountryTagAliases), patterns = ctx.patterns()]() {
        LayeredOutput<DefinitionRecord> r;
        scan_country_tag_alias_files(files, patterns, r);
        return r;
      },
      [&ctx, &index](LayeredOutput<DefinitionRecord>&& r) {
        store_kind(ctx, index.country_tag_aliases, index.country_tag_aliases_by_file, std::move(r));
      }));

  out.push_back(make_stage(
      "technologies",
      [files = ctx.select(ScanKind::Technologies), patterns = ctx.patterns()]() {
        LayeredOutput<TechnologyRecord> r;
        scan_technology_files(files, patterns, r);
        return r;
      },
      [&ctx, &index](LayeredOutput<TechnologyRecord>&& r) {
        // The store happens inside the argument of the log call, so removing the log line would
        // also remove the technologies from the index. The graph is rebuilt afterwards because it
        // is derived from the stored table.
        ctx.info(fmt::format("Total: Loaded {} technologies",
                             store_kind(ctx, index.technologies, index.technologies_by_file, std::move(r))));
        rebuild_technology_graph(index.technology_links, index.technologies);
      }));

  out.push_back(single_map_task<TechnologyTagRecord>(ctx, "technology tags",
                                                     ctx.select(ScanKind::TechnologyTags),
                                                     scan_technology_tag_files, index.technology_categories,
                                                     index.technology_categories_by_file,
                                                     "Total: Loaded {} technology tags"));
  out.push_back(single_map_task<TextColorRecord>(ctx, "colour codes", ctx.select({"interface"}, is_gfx_key),
                                                 scan_color_codes, index.text_colours, index.text_colours_by_file,
                                                 "Total: Loaded {} color codes from interface/*.gfx"));

  // The orders of battle, then the templates that effects create, read in
  // slices: the effect folders hold many files, few of which name a template.
  using OrdersOfBattle = std::pair<LayeredOutput<DivisionTemplateRecord>, LayeredOutput<FleetRecord>>;
  // Both lists are shared and constant because every part gets the same body: copies of the body
  // then point to one list instead of each carrying its own, and parts running at once can read it
  // without a lock.
  auto oob_files = std::make_shared<const std::vector<std::filesystem::path>>(ctx.select(ScanKind::OrderOfBattle));
  auto effect_files = std::make_shared<const std::vector<std::filesystem::path>>(ctx.select(ScanKind::CreatedDivisionTemplates));
  // Part 0 is kept for the orders of battle, so the stage count is one more than the slices, and
  // slice n is read by part n + 1.
  const std::size_t effect_slices = slice_count(effect_files->size());
  for (ScanStage& stage : fan_out_stages(
           "orders of battle", 1 + effect_slices,
           [oob_files, effect_files, effect_slices, patterns = ctx.patterns()](std::size_t part) {
             OrdersOfBattle r;
             if (part == 0) {
               scan_oob_files(*oob_files, patterns, r.first, r.second);
               return r;
             }
             const std::size_t slice = part - 1;
             const std::size_t total = effect_files->size();
             // Multiplying before dividing makes the slices meet without gap or overlap and
             // spreads the remainder. Ten files in three slices give 0 to 3, 3 to 6 and 6 to 10.
             // The division is never by zero, since a part above 0 exists only when there is at
             // least one slice.
             const std::size_t begin = total * slice / effect_slices;
             const std::size_t end = total * (slice + 1) / effect_slices;
             scan_created_template_files(std::span<const std::filesystem::path>(*effect_files).subspan(begin, end - begin),
                                         patterns, r.first);
             return r;
           },
           [&ctx, &index](std::vector<OrdersOfBattle>&& parts) {
             // Relies on the parts arriving in part order. The first one carries the fleets and
             // the templates of the orders of battle; the slices fill only `first`, so their
             // `second` can be ignored. Appending them in order puts the effect-made templates
             // after those of the orders of battle, whichever part finished first.
             OrdersOfBattle r = std::move(parts.front());
             for (std::size_t i = 1; i < parts.size(); ++i) append_layers(r.first, std::move(parts[i].first));
             const std::size_t t =
                 store_kind(ctx, index.division_templates, index.division_templates_by_file, std::move(r.first));
             const std::size_t f = store_kind(ctx, index.fleets, index.fleets_by_file, std::move(r.second));
             ctx.info(fmt::format("Total: Loaded {} OOB division templates and {} fleets", t, f));
           }))
    out.push_back(std::move(stage));

  out.push_back(single_map_task<UnitTypeRecord>(ctx, "unit types", ctx.select(ScanKind::UnitTypes),
                                                scan_unit_files, index.unit_types, index.unit_types_by_file,
                                                "Total: Loaded {} unit types from common/units"));
}

}  // namespace qmk
