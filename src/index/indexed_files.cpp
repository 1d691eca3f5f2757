/*
 * Answers two questions from the index's per-file maps: which files are known below a folder, and
 * which names one file defines. One table of member pointers drives both, with the maps that do
 * not fit it handled separately. Results are sorted, so that equal contents compare equal whatever
 * order the maps held them in.
 */
#include "index/indexed_files.h"

#include <algorithm>

#include "utils/paths.h"

namespace qmk {
namespace {

// names_of_file reports a position in this table as the kind of the names, so reordering the
// entries changes the meaning of those numbers.
constexpr ReverseFileMap SymbolIndex::*kReverseMaps[] = {
    &SymbolIndex::variables_by_file,
    &SymbolIndex::event_targets_by_file,
    &SymbolIndex::decision_categories_by_file,
    &SymbolIndex::event_namespaces_by_file,
    &SymbolIndex::localisation_keys_by_file,
    &SymbolIndex::unit_types_by_file,
    &SymbolIndex::scripted_triggers_by_file,
    &SymbolIndex::scripted_effects_by_file,
    &SymbolIndex::ideologies_by_file,
    &SymbolIndex::sub_ideologies_by_file,
    &SymbolIndex::traits_by_file,
    &SymbolIndex::sprites_by_file,
    &SymbolIndex::ideas_by_file,
    &SymbolIndex::characters_by_file,
    &SymbolIndex::custom_modifiers_by_file,
    &SymbolIndex::decisions_by_file,
    &SymbolIndex::events_by_file,
    &SymbolIndex::national_focuses_by_file,
    &SymbolIndex::music_assets_by_file,
    &SymbolIndex::music_stations_by_file,
    &SymbolIndex::songs_by_file,
    &SymbolIndex::sounds_by_file,
    &SymbolIndex::sound_effects_by_file,
    &SymbolIndex::sound_falloffs_by_file,
    &SymbolIndex::sound_categories_by_file,
    &SymbolIndex::buildings_by_file,
    &SymbolIndex::resources_by_file,
    &SymbolIndex::state_categories_by_file,
    &SymbolIndex::achievements_by_file,
    &SymbolIndex::leader_abilities_by_file,
    &SymbolIndex::ace_modifiers_by_file,
    &SymbolIndex::ai_strategy_plans_by_file,
    &SymbolIndex::ai_areas_by_file,
    &SymbolIndex::portraits_by_file,
    &SymbolIndex::scripted_localisation_by_file,
    &SymbolIndex::country_tags_by_file,
    &SymbolIndex::terrain_by_file,
    &SymbolIndex::balance_of_power_by_file,
    &SymbolIndex::division_templates_by_file,
    &SymbolIndex::fleets_by_file,
    &SymbolIndex::text_colours_by_file,
    &SymbolIndex::country_tag_aliases_by_file,
    &SymbolIndex::ignored_localisation_keys_by_file,
    &SymbolIndex::technologies_by_file,
    &SymbolIndex::technology_categories_by_file,
    &SymbolIndex::continents_by_file,
    &SymbolIndex::adjacency_rules_by_file,
};

// Adds the keys of `map` that lie below `folder`, read one shard at a time.
template <class Map>
void add_keys_below(const Map& map, std::string_view folder, std::vector<std::string>& out) {
  // Keys are copied into `out` as strings, so the result does not depend on the map once its shard
  // has been read.
  for (std::size_t shard = 0; shard < map.shard_count(); ++shard)
    map.for_each_in_shard(shard, [&](const SharedStr& key, const auto&) {
      // The size test leaves out a key equal to the folder itself.
      if (key.view().size() > folder.size() && key_is_under(folder, key.view())) out.emplace_back(key.view());
    });
}

}  // namespace

std::vector<std::string> indexed_files_below(const SymbolIndex& index, std::string_view folder) {
  std::vector<std::string> out;
  // An empty folder gives no files rather than the whole index.
  if (folder.empty()) return out;
  for (const auto member : kReverseMaps) add_keys_below(index.*member, folder, out);
  add_keys_below(index.strategic_regions_by_file, folder, out);
  add_keys_below(index.loc_file_keys, folder, out);
  add_keys_below(index.known_files, folder, out);
  add_keys_below(index.bad_bom_files, folder, out);
  add_keys_below(index.hidden_files, folder, out);
  // One file can stand in several maps, and unique removes only neighbouring duplicates, so the
  // sort has to come first.
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

FileNames names_of_file(const SymbolIndex& index, std::string_view file) {
  FileNames out;
  // The lookups below use the forward-slash form, so a path with backslashes finds the same
  // entries.
  const std::string key = to_forward_slashes(file);
  for (std::size_t i = 0; i < std::size(kReverseMaps); ++i)
    if (auto names = (index.*kReverseMaps[i]).get(key); names && !names->empty()) {
      // Of the variables, those the file's operations name: the other sites
      // change no check of any file.
      if (kReverseMaps[i] == &SymbolIndex::variables_by_file)
        std::erase_if(*names, [&](const SharedStr& name) {
          // This looks up the occurrences by name and file together, so a variable that has
          // operations only in another file is removed here.
          return !index.variable_occurrences.has_role_in(name.view(), key, VariableRole::Operation);
        });
      // The filter above may have emptied the list. Such a file then gets no variables entry, just
      // like a file without variables.
      if (names->empty()) continue;
      // A scan and an update may list one file's names in other orders.
      std::sort(names->begin(), names->end(),
                [](const SharedStr& a, const SharedStr& b) { return a.view() < b.view(); });
      // Kinds without names leave gaps: a file with variables and scripted triggers alone gives
      // entries 0 and 6.
      out.names.emplace_back(i, std::move(*names));
    }
  // Regions are numbers rather than names, so they have their own field, which stays empty when
  // the file has none. They are sorted for the same reason as the names.
  out.regions = index.strategic_regions_by_file.get(key).value_or(std::vector<std::uint32_t>{});
  std::sort(out.regions.begin(), out.regions.end());
  return out;
}

}  // namespace qmk
