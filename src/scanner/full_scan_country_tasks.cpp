#include "index/reference_graph.h"
#include "scanner/full_scan_tasks.h"
#include "scanner/raw_file_jobs.h"
#include "scanner/scan_kinds.h"
#include "scanner/scan_jobs.h"

namespace qmk {

namespace {

// Keys ending in "continent.txt", case-sensitive (map/continent.txt,
// map/subcontinent.txt).
bool is_continent_key(std::string_view key) { return key.ends_with("continent.txt"); }

bool is_gfx_key(std::string_view key) { return has_extension(key, "gfx"); }

}  // namespace

void add_country_tasks(const ScanTaskContext& ctx, std::vector<ScanStage>& out) {
  SymbolIndex& index = ctx.index;

  out.push_back(single_map_task<AiAreaRecord>(ctx, "AI areas", ctx.select({"common/ai_areas"}, is_txt_key),
                                              scan_ai_area_files, index.ai_areas, index.ai_areas_by_file, "Total: Loaded {} AI areas"));
  out.push_back(single_map_task<DefinitionRecord>(ctx, "continents", ctx.select({"map"}, is_continent_key),
                                                  scan_continent_files, index.continents, index.continents_by_file,
                                                  "Total: Loaded {} continent definitions"));
  out.push_back(single_map_task<PortraitRecord>(ctx, "portraits", ctx.select({"portraits"}, is_txt_key),
                                                scan_portrait_files, index.portraits, index.portraits_by_file,
                                                "Total: Loaded {} portrait definitions"));
  out.push_back(single_map_task<CountryTagRecord>(
      ctx, "country tags", ctx.select({"common/country_tags", "common/countries", "history/countries"}, is_txt_key),
      scan_country_files, index.country_tags, index.country_tags_by_file, "Loaded {} country tags"));

  out.push_back(make_stage(
      "country tag aliases",
      [files = ctx.select({"common/country_tag_aliases"}, any_key), patterns = ctx.patterns()]() {
        LayeredOutput<DefinitionRecord> r;
        scan_country_tag_alias_files(files, patterns, r);
        return r;
      },
      [&ctx, &index](LayeredOutput<DefinitionRecord>&& r) {
        store_kind(ctx, index.country_tag_aliases, index.country_tag_aliases_by_file, std::move(r));
      }));

  out.push_back(make_stage(
      "technologies",
      [files = ctx.select({"common/technologies"}, is_txt_key), patterns = ctx.patterns()]() {
        LayeredOutput<TechnologyRecord> r;
        scan_technology_files(files, patterns, r);
        return r;
      },
      [&ctx, &index](LayeredOutput<TechnologyRecord>&& r) {
        ctx.info(fmt::format("Total: Loaded {} technologies",
                             store_kind(ctx, index.technologies, index.technologies_by_file, std::move(r))));
        rebuild_technology_graph(index.technology_links, index.technologies);
      }));

  out.push_back(single_map_task<TechnologyTagRecord>(ctx, "technology tags",
                                                     ctx.select({"common/technology_tags"}, is_txt_key),
                                                     scan_technology_tag_files, index.technology_categories,
                                                     index.technology_categories_by_file,
                                                     "Total: Loaded {} technology tags"));
  out.push_back(single_map_task<TextColorRecord>(ctx, "colour codes", ctx.select({"interface"}, is_gfx_key),
                                                 scan_color_codes, index.text_colours, index.text_colours_by_file,
                                                 "Total: Loaded {} color codes from interface/*.gfx"));

  out.push_back(make_stage(
      "orders of battle",
      [files = ctx.select({"history/units"}, is_txt_key),
       effect_files = ctx.select(kCreatedTemplateFolders, is_txt_key), patterns = ctx.patterns()]() {
        std::pair<LayeredOutput<DivisionTemplateRecord>, LayeredOutput<FleetRecord>> r;
        scan_oob_files(files, patterns, r.first, r.second);
        scan_created_template_files(effect_files, patterns, r.first);
        return r;
      },
      [&ctx, &index](auto&& r) {
        const std::size_t t =
            store_kind(ctx, index.division_templates, index.division_templates_by_file, std::move(r.first));
        const std::size_t f = store_kind(ctx, index.fleets, index.fleets_by_file, std::move(r.second));
        ctx.info(fmt::format("Total: Loaded {} OOB division templates and {} fleets", t, f));
      }));

  out.push_back(single_map_task<UnitTypeRecord>(ctx, "unit types", ctx.select({"common/units"}, is_txt_key),
                                                scan_unit_files, index.unit_types, index.unit_types_by_file,
                                                "Total: Loaded {} unit types from common/units"));
}

}  // namespace qmk
