/*
 * Brings the symbol index up to date with one file: the scan kind picks an extractor, the
 * extractor turns the parse into named records, and a replace step swaps them for what the file
 * gave before. Most maps have a reverse map from a file's normalized path to the names it gave,
 * which tells the replace step what to take out without searching the whole map. That entry is
 * removed at the start of a replacement and stored again at its end, so two updates of one file
 * must not overlap. A purge mostly takes the same route with an empty parse, then drops the empty
 * reverse entries left behind. Strategic regions and decision categories keep their own
 * bookkeeping, since their maps are not replaced through the shared layer code.
 */
#include "scanner/file_index_update.h"

#include <algorithm>
#include <string>
#include <utility>

#include "extract/abilities.h"
#include "extract/achievements.h"
#include "extract/balance_of_power.h"
#include "extract/ai_definitions.h"
#include "extract/buildings.h"
#include "extract/characters.h"
#include "extract/continents.h"
#include "extract/country_tag_aliases.h"
#include "extract/custom_modifiers.h"
#include "extract/decisions.h"
#include "extract/event_namespaces.h"
#include "extract/events.h"
#include "extract/focuses.h"
#include "extract/ideas.h"
#include "extract/ideologies.h"
#include "extract/music.h"
#include "extract/order_of_battle.h"
#include "extract/portraits.h"
#include "extract/resources.h"
#include "extract/scripted_definitions.h"
#include "extract/scripted_localisations.h"
#include "extract/sounds.h"
#include "extract/sprites.h"
#include "extract/state_categories.h"
#include "extract/strategic_regions.h"
#include "extract/technologies.h"
#include "extract/technology_tags.h"
#include "extract/terrain_categories.h"
#include "extract/traits.h"
#include "extract/unit_types.h"
#include "extract/variables.h"
#include "parser/parser.h"
#include "scanner/file_layers.h"
#include "scanner/loc_duplicates.h"
#include "scanner/scan_file_order.h"
#include "utils/ascii_case.h"
#include "utils/word_hashes.h"

namespace qmk {
namespace {

// The names `reverse` lists for the file now, as owned strings.
std::vector<std::string> names_of_file(const ReverseFileMap& reverse, std::string_view path) {
  std::vector<std::string> out;
  // A file without an entry gives an empty list. Callers ask before they replace the file's
  // layers, because the replacement overwrites the entry with the new names.
  if (auto names = reverse.get(normalize_path_key(path)))
    for (const SharedStr& n : *names) out.emplace_back(n.view());
  return out;
}

// Copies the names out, so that they outlive the output once it is moved into a map.
template <class R>
std::vector<std::string> output_names(const ExtractorOutput<R>& output) {
  std::vector<std::string> out;
  out.reserve(output.size());
  for (const auto& [name, record] : output) out.push_back(name);
  return out;
}

// Runs one extractor into a fresh output and moves it into one map.
template <class R, class Extract>
void update_single_map(KindMap<R>& map, ReverseFileMap& reverse, std::string_view path, const ParsedFile& parsed,
                       Extract&& extract, const LayerOrder& order = {}) {
  ExtractorOutput<R> output;
  extract(items_of(parsed.items), parsed.text_view(), path, output);
  // Runs even when the extractor found nothing: the file's former layers then leave the map and an
  // empty list is stored in `reverse`.
  replace_file_layers(map, reverse, std::move(output), path, order);
}

// One map, its layers placed in key order of its files or by `__VA_ARGS__`.
#define QMK_SINGLE_MAP(map_name, extractor, ...)                                                     \
  update_single_map(                                                                                 \
      index.map_name, index.map_name##_by_file, path, parsed,                                        \
      [](auto items, auto text, auto p, auto& out) { extractor(items, text, p, out); } __VA_OPT__(, ) \
          __VA_ARGS__)

// The edges between events have to follow both the names the file had and those it has now. If it
// listed a and b and now gives b and c, `touched` is a, b, b, c: a may have lost its calls, c may
// have gained some, and b may have changed.
void update_events(SymbolIndex& index, std::string_view path, const ParsedFile& parsed) {
  // Must come before the layers are replaced, since afterwards the reverse entry no longer lists
  // the names the file gave up.
  std::vector<std::string> touched = names_of_file(index.events_by_file, path);
  ExtractorOutput<EventRecord> events;
  extract_event_definitions(items_of(parsed.items), parsed.text_view(), path, events);
  // Adds to the output that the definitions were just put in, so both end up in the same
  // replacement of the file's layers.
  extract_event_calls(items_of(parsed.items), parsed.text_view(), std::nullopt, events);
  for (std::string& name : output_names(events)) touched.push_back(std::move(name));
  replace_file_layers(index.events, index.events_by_file, std::move(events), path);
  // Comes after the replacement because it is handed the event map itself, which by now holds the
  // file's new layers.
  sync_event_call_edges(index.event_calls, index.events, touched);
  QMK_SINGLE_MAP(event_namespaces, extract_event_namespaces, scan_file_order::event_namespaces);
}

// Same order as for events: old names first, then the new ones, then the layers, and the links
// last, so that links of a technology the file no longer defines are revisited too.
void update_technologies(SymbolIndex& index, std::string_view path, const ParsedFile& parsed) {
  std::vector<std::string> touched = names_of_file(index.technologies_by_file, path);
  ExtractorOutput<TechnologyRecord> technologies;
  extract_technologies(items_of(parsed.items), parsed.text_view(), path, technologies);
  for (std::string& name : output_names(technologies)) touched.push_back(std::move(name));
  replace_file_layers(index.technologies, index.technologies_by_file, std::move(technologies), path);
  sync_technology_edges(index.technology_links, index.technologies, touched);
}

void update_ideologies(SymbolIndex& index, std::string_view path, const ParsedFile& parsed) {
  ExtractorOutput<IdeologyRecord> ideologies;
  extract_ideologies(items_of(parsed.items), parsed.text_view(), path, ideologies);
  // Derived while `ideologies` still holds its records; the next line moves them away. The
  // sub-ideologies get a map and a reverse map of their own, so both maps are replaced on each
  // update.
  ExtractorOutput<SubIdeologyRecord> subs = derive_sub_ideologies(ideologies);
  replace_file_layers(index.ideologies, index.ideologies_by_file, std::move(ideologies), path);
  replace_file_layers(index.sub_ideologies, index.sub_ideologies_by_file, std::move(subs), path);
}

// Occurrence lists: the file's old occurrences leave the names its reverse
// entry lists, and the new ones are appended. A name the file still has
// swaps its occurrences under one lock, so a request meanwhile never finds
// it missing. A file without an entry has none once the reverse maps are
// complete; before that the whole map is swept.
template <class R>
void replace_file_occurrences(OccurrenceMap<R>& map, ReverseFileMap& reverse, bool reverse_complete,
                              absl::flat_hash_map<std::string, std::vector<R>>&& output, std::string_view path) {
  const SharedStr key = normalize_path_key(path);
  // Taken out now and stored again at the end with the new names. If the entry lists a and b and
  // the output has b and c, b is swapped in the first loop, c is added there, a is cleared in the
  // second loop, and the new entry lists b and c.
  auto entry = reverse.remove(key);
  if (!entry && !reverse_complete) retain_other_files(map, path);
  const auto of_file = [&](const R& r) { return is_same_file(r.file.view(), path); };
  std::vector<SharedStr> names;
  for (auto& [name, occurrences] : output) {
    // A name without occurrences must not create an empty list in the map. It is left out of the
    // new reverse entry as well, and the second loop treats it as a name the file gave up.
    if (occurrences.empty()) continue;
    SharedStr shared(name);
    auto guard = map.lock_key(shared);
    auto [list, created] = guard.try_emplace(shared);
    // A list created just now holds nothing old. Without an entry there is nothing to erase
    // either: the sweep above has done it, or the complete reverse maps say that the file had
    // none.
    if (entry && !created) std::erase_if(*list, of_file);
    // Moves the elements but leaves the vector its size, which the second loop relies on when it
    // asks whether a kept name's list is empty.
    for (R& r : occurrences) list->push_back(std::move(r));
    names.push_back(std::move(shared));
  }
  if (entry) {
    for (const SharedStr& name : entry->second) {
      // Skips the names swapped above; erasing the file's occurrences from them here would take
      // out the new ones just appended.
      if (const auto kept = output.find(absl::string_view(name.view().data(), name.view().size()));
          kept != output.end() && !kept->second.empty()) continue;
      auto guard = map.lock_key(name);
      std::vector<R>* list = guard.find(name);
      if (!list) continue;
      std::erase_if(*list, of_file);
      // The name goes under the same lock that found its list empty, so no other file can append
      // to the list in between.
      if (list->empty()) guard.erase(name);
    }
  }
  // Stored even when the file has no names left, so the next update finds an entry and needs no
  // sweep.
  reverse.insert(key, std::move(names));
}

// One extraction feeds two occurrence maps, each with its own reverse map, and the word hashes of
// the text are stored beside them under the same normalized path.
void update_variables(SymbolIndex& index, std::string_view path, const ParsedFile& parsed) {
  VariableOutput variables;
  EventTargetOutput targets;
  extract_variables_and_event_targets(parsed, path, variables, targets);
  replace_file_variables(index, path, std::move(variables));
  // Read before the reverse entry is looked up: only when it is true may a missing entry be taken
  // to mean that the file has no occurrences.
  const bool complete = index.occurrence_files_listed.load(std::memory_order_acquire);
  replace_file_occurrences(index.event_targets, index.event_targets_by_file, complete, std::move(targets), path);
  index.script_words.insert(normalize_path_key(path), word_hashes(parsed.text_view()));
}

// The sprites of an interface file, and the variables its ".gui" texts read.
void update_interface(SymbolIndex& index, std::string_view path, const ParsedFile& parsed) {
  QMK_SINGLE_MAP(sprites, extract_sprite_types);
  VariableOutput variables;
  // For other interface files `variables` stays empty, and the replacement below still runs, so
  // sites recorded for the file earlier are removed.
  if (interface_texts_read_variables(path)) extract_text_variables(parsed.text_view(), false, path, variables);
  replace_file_variables(index, path, std::move(variables));
}

// The extension decides which maps are touched: an "asset" file gives tracks, a "txt" file gives
// stations and songs, and a file with another extension changes nothing. A purge passes the same
// path, so it reaches the same maps as the update did.
void update_music(SymbolIndex& index, std::string_view path, const ParsedFile& parsed) {
  const std::string ext = file_extension_lower(path);
  if (ext == "asset") {
    QMK_SINGLE_MAP(music_assets, extract_music_tracks);
  } else if (ext == "txt") {
    ExtractorOutput<DefinitionRecord> stations, songs;
    extract_music_stations(items_of(parsed.items), parsed.text_view(), path, stations, songs);
    replace_file_layers(index.music_stations, index.music_stations_by_file, std::move(stations), path);
    replace_file_layers(index.songs, index.songs_by_file, std::move(songs), path);
  }
}

// Makes the region in force of `id` that of `value`'s last layer, or takes
// the id out when no file defines it any more. Called under the write guard
// of the id's layers, so two files' updates of one id publish in turn.
void publish_region(SymbolIndex& index, std::uint32_t id, const LayeredValue<StrategicRegionRecord>* value) {
  if (value)
    index.strategic_regions.insert(id, value->current());
  else
    index.strategic_regions.remove(id);
}

// Removes the file's layer of each region it gave: those its reverse entry
// lists, or every region by a sweep without an entry. Another file's region
// of the same id is then the one in force, as a fresh scan would keep it.
void remove_file_regions(SymbolIndex& index, std::string_view path) {
  std::vector<std::uint32_t> ids;
  if (auto entry = index.strategic_regions_by_file.remove(normalize_path_key(path)))
    ids = std::move(entry->second);
  else
    ids = index.strategic_region_layers.keys();
  // Each id is handled under its own lock. With layers from files A and B, removing A goes from 2
  // to 1 and publishes B's region; with A alone the id leaves both maps; with B alone the count
  // stays at 1 and nothing is published.
  for (std::uint32_t id : ids) {
    auto guard = index.strategic_region_layers.lock_key(id);
    LayeredValue<StrategicRegionRecord>* value = guard.find(id);
    // The ids were gathered before this lock was taken, so another file's update may have removed
    // one since.
    if (!value) continue;
    // Tells whether a layer was really taken out. In a sweep the ids include regions this file
    // never gave, and those need no new publication.
    const std::size_t before = value->len();
    if (!retain_layers_of_other_files(*value, path)) {
      guard.erase(id);
      publish_region(index, id, nullptr);
    } else if (value->len() != before) {
      publish_region(index, id, value);
    }
  }
}

void update_strategic_regions(SymbolIndex& index, std::string_view path, const ParsedFile& parsed) {
  NumberedOutput<StrategicRegionRecord> regions;
  extract_strategic_regions(items_of(parsed.items), parsed.text_view(), path, regions);
  // Clears the file's former layers first, so the loop below meets only other files' layers and
  // cannot stack a second layer of this file on an old one.
  remove_file_regions(index, path);
  std::vector<std::uint32_t> ids;
  ids.reserve(regions.size());
  for (auto& [id, record] : regions) {
    auto guard = index.strategic_region_layers.lock_key(id);
    if (LayeredValue<StrategicRegionRecord>* value = guard.find(id)) {
      // The new layer need not become the last one, as its place depends on the roots. Publishing
      // from `value` rather than from the record therefore gives the region in force in either
      // case.
      insert_layer_in_root_order(*value, std::move(record), path);
      publish_region(index, id, value);
    } else {
      // The id was just looked up under this same guard and not found, so the insertion creates it
      // and the flag needs no check.
      auto [created, unused] = guard.try_emplace(id, std::move(record));
      publish_region(index, id, created);
    }
    ids.push_back(id);
  }
  index.strategic_regions_by_file.insert(normalize_path_key(path), std::move(ids));
}

// Whether some reverse entry of another file still lists the category.
bool category_listed_elsewhere(const SymbolIndex& index, std::string_view name, std::string_view path) {
  // Categories carry no layers, so the reverse lists are the only record here of which files name
  // them. The answer costs a walk over the whole reverse map; a match ends the shard loop and
  // turns the remaining callbacks of its shard into quick returns.
  const auto& reverse = index.decision_categories_by_file;
  bool found = false;
  for (std::size_t s = 0; s < reverse.shard_count() && !found; ++s) {
    reverse.for_each_in_shard(s, [&](const SharedStr& file, const std::vector<SharedStr>& names) {
      if (found || is_same_file(file.view(), path)) return;
      found = std::any_of(names.begin(), names.end(), [&](const SharedStr& n) { return n.view() == name; });
    });
  }
  return found;
}

// Expects the file's own reverse entries to be gone or ignored, which the path check in the search
// ensures. With old names a and b, b kept and a listed by another file, nothing is erased; without
// that other file, a goes.
void drop_unlisted_categories(SymbolIndex& index, const std::vector<SharedStr>& old_names,
                              const std::vector<SharedStr>& kept, std::string_view path) {
  for (const SharedStr& name : old_names) {
    // A category the file still names stays in the set throughout, so a reader does not see it
    // vanish during the update.
    if (std::find(kept.begin(), kept.end(), name) != kept.end()) continue;
    if (!category_listed_elsewhere(index, name.view(), path)) index.decision_categories.erase(name);
  }
}

void update_decision_categories(SymbolIndex& index, std::string_view path, const ParsedFile& parsed) {
  std::vector<SharedStr> names;
  for (std::string& n : extract_decision_categories(items_of(parsed.items), parsed.text_view()))
    names.emplace_back(std::move(n));
  std::sort(names.begin(), names.end(), [](const SharedStr& a, const SharedStr& b) { return a.view() < b.view(); });
  // `unique` drops only neighbouring duplicates, hence the sort: b, a, b becomes a, b, b and then
  // a, b.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  const std::vector<SharedStr> old_names = remove_file_entries(index, path);
  drop_unlisted_categories(index, old_names, names, path);
  for (const SharedStr& name : names) index.decision_categories.insert(name);
  // Comes last because it moves `names` away, which the comparison with the old names and the
  // insertions still read.
  index.decision_categories_by_file.insert(normalize_path_key(path), std::move(names));
}

}  // namespace

// Empty `sites` take out what the file gave but leave an empty reverse entry; the purge removes
// that entry separately.
void replace_file_variables(SymbolIndex& index, std::string_view path, VariableOutput&& sites) {
  const bool complete = index.occurrence_files_listed.load(std::memory_order_acquire);
  replace_file_occurrences(index.variable_occurrences, index.variables_by_file, complete, std::move(sites), path);
}

// Looks only at the part after the last slash of either kind, so "a.b/readme" has no extension,
// while "music/Main.TXT" gives "txt". A leading dot does not start an extension, so ".txt" gives
// "", and so does a name ending in its only dot. Only ASCII letters are lowered.
std::string file_extension_lower(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const std::size_t dot = name.rfind('.');
  // The name ".." needs its own test, as its last dot is at position 1 and would pass the check
  // for a leading dot.
  if (dot == std::string_view::npos || dot == 0 || name == "..") return {};
  std::string ext(name.substr(dot + 1));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

// Compares every stored path with `is_same_file` instead of looking up one key, so it can find
// several entries for the file; the returned names may then repeat.
std::vector<SharedStr> remove_file_entries(SymbolIndex& index, std::string_view path) {
  auto& reverse = index.decision_categories_by_file;
  std::vector<SharedStr> keys, names;
  for (std::size_t s = 0; s < reverse.shard_count(); ++s) {
    reverse.for_each_in_shard(s, [&](const SharedStr& file, const std::vector<SharedStr>& listed) {
      if (!is_same_file(file.view(), path)) return;
      keys.push_back(file);
      names.insert(names.end(), listed.begin(), listed.end());
    });
  }
  // Done after the walk, so that the map is not changed while its shards are being visited.
  for (const SharedStr& key : keys) reverse.remove(key);
  return names;
}

// Does nothing for a label other than these two. Each macro use expands to a single call
// expression, which is why it can stand as an unbraced branch.
void rescan_scripted_definitions(SymbolIndex& index, std::string_view label, std::string_view path,
                                 const ParsedFile& parsed) {
  if (label == "triggers")
    QMK_SINGLE_MAP(scripted_triggers, extract_scripted_definitions);
  else if (label == "effects")
    QMK_SINGLE_MAP(scripted_effects, extract_scripted_definitions);
}

// All trait kinds, the scientist traits included, share one map and one reverse map, so they must
// also share the one layer order. The label goes to the extractor only.
void rescan_traits(SymbolIndex& index, std::string_view label, std::string_view path, const ParsedFile& parsed) {
  ExtractorOutput<TraitRecord> traits;
  extract_traits(items_of(parsed.items), parsed.text_view(), path, label, traits);
  replace_file_layers(index.traits, index.traits_by_file, std::move(traits), path, scan_file_order::traits);
}

void rescan_sound_asset(SymbolIndex& index, std::string_view path, const ParsedFile& parsed) {
  ExtractorOutput<SoundRecord> sounds;
  ExtractorOutput<SoundEffectRecord> effects;
  ExtractorOutput<DefinitionRecord> falloffs;
  ExtractorOutput<SoundCategoryRecord> categories;
  // One pass fills four outputs. Each map is replaced below even when its output is empty, so a
  // file that lost its last falloff also loses it in the index.
  extract_sound_definitions(items_of(parsed.items), parsed.text_view(), path, sounds, effects, falloffs, categories);
  const LayerOrder& order = scan_file_order::sounds;
  replace_file_layers(index.sounds, index.sounds_by_file, std::move(sounds), path, order);
  replace_file_layers(index.sound_effects, index.sound_effects_by_file, std::move(effects), path, order);
  replace_file_layers(index.sound_falloffs, index.sound_falloffs_by_file, std::move(falloffs), path, order);
  replace_file_layers(index.sound_categories, index.sound_categories_by_file, std::move(categories), path, order);
}

void update_file_index(SymbolIndex& index, std::string_view path, const ParsedFile& parsed, ScanKind kind) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point out a
  // new kind that lacks its branch here.
  switch (kind) {
    case ScanKind::Localisation:
    case ScanKind::LocalisationTexts:
    case ScanKind::Defines:
    case ScanKind::CountryFiles:
    case ScanKind::IgnoredLocalisationKeys:
      return;
    case ScanKind::Events: return update_events(index, path, parsed);
    case ScanKind::ScriptedTriggers: return rescan_scripted_definitions(index, "triggers", path, parsed);
    case ScanKind::ScriptedEffects: return rescan_scripted_definitions(index, "effects", path, parsed);
    case ScanKind::ScriptedLocalisation: QMK_SINGLE_MAP(scripted_localisation, extract_scripted_localisations); return;
    case ScanKind::Achievements:
      QMK_SINGLE_MAP(achievements, extract_achievements, scan_file_order::achievements);
      return;
    case ScanKind::Modifiers:
      QMK_SINGLE_MAP(custom_modifiers, extract_custom_modifiers, scan_file_order::modifiers);
      return;
    case ScanKind::Ideologies: return update_ideologies(index, path, parsed);
    case ScanKind::UnitLeaderTraits: return rescan_traits(index, "Unit Leader Trait", path, parsed);
    case ScanKind::CountryLeaderTraits: return rescan_traits(index, "Country Leader Trait", path, parsed);
    case ScanKind::Traits: return rescan_traits(index, "Trait", path, parsed);
    case ScanKind::ScientistTraits: QMK_SINGLE_MAP(traits, extract_scientist_traits, scan_file_order::traits); return;
    case ScanKind::Ideas: QMK_SINGLE_MAP(ideas, extract_idea_pictures); return;
    case ScanKind::Characters: QMK_SINGLE_MAP(characters, extract_characters, scan_file_order::characters); return;
    case ScanKind::Buildings: QMK_SINGLE_MAP(buildings, extract_buildings); return;
    case ScanKind::Resources: QMK_SINGLE_MAP(resources, extract_resources); return;
    case ScanKind::StateCategories: QMK_SINGLE_MAP(state_categories, extract_state_categories); return;
    case ScanKind::Continents: QMK_SINGLE_MAP(continents, extract_continents); return;
    case ScanKind::CountryTagAliases: QMK_SINGLE_MAP(country_tag_aliases, extract_country_tag_aliases); return;
    case ScanKind::Abilities: QMK_SINGLE_MAP(leader_abilities, extract_abilities); return;
    case ScanKind::AiStrategyPlans: QMK_SINGLE_MAP(ai_strategy_plans, extract_ai_strategy_plans); return;
    case ScanKind::AiAreas: QMK_SINGLE_MAP(ai_areas, extract_ai_areas); return;
    case ScanKind::VariablesAndEventTargets: return update_variables(index, path, parsed);
    case ScanKind::Music: return update_music(index, path, parsed);
    case ScanKind::Sound: return rescan_sound_asset(index, path, parsed);
    case ScanKind::Portraits: QMK_SINGLE_MAP(portraits, extract_portraits); return;
    case ScanKind::Interface: return update_interface(index, path, parsed);
    case ScanKind::StrategicRegions: return update_strategic_regions(index, path, parsed);
    case ScanKind::Terrain: QMK_SINGLE_MAP(terrain, extract_terrain_categories); return;
    case ScanKind::BalanceOfPower: QMK_SINGLE_MAP(balance_of_power, extract_bop_definitions); return;
    // The braces are required: without them the later case labels would jump past the
    // initialization of these two locals, which C++ forbids.
    case ScanKind::OrderOfBattle: {
      ExtractorOutput<DivisionTemplateRecord> templates;
      ExtractorOutput<FleetRecord> fleets;
      extract_oob_definitions(items_of(parsed.items), parsed.text_view(), path, templates, fleets);
      // Templates use the same order as those of the CreatedDivisionTemplates kind, because both
      // kinds fill this map. The fleets keep the default order.
      replace_file_layers(index.division_templates, index.division_templates_by_file, std::move(templates), path,
                          scan_file_order::division_templates);
      replace_file_layers(index.fleets, index.fleets_by_file, std::move(fleets), path);
      return;
    }
    case ScanKind::CreatedDivisionTemplates:
      QMK_SINGLE_MAP(division_templates, extract_created_division_templates, scan_file_order::division_templates);
      return;
    case ScanKind::UnitTypes: QMK_SINGLE_MAP(unit_types, extract_unit_types); return;
    case ScanKind::Focuses: QMK_SINGLE_MAP(national_focuses, extract_focuses, scan_file_order::focuses); return;
    case ScanKind::Decisions: QMK_SINGLE_MAP(decisions, extract_decisions); return;
    case ScanKind::DecisionCategories: return update_decision_categories(index, path, parsed);
    case ScanKind::Technologies: return update_technologies(index, path, parsed);
    case ScanKind::TechnologyTags: QMK_SINGLE_MAP(technology_categories, extract_technology_tags); return;
  }
}

void purge_file_kind(SymbolIndex& index, std::string_view path, ScanKind kind) {
  // An empty parse: every kind then removes the file's contributions alone.
  static const ParsedFile empty = parse_script(std::make_shared<const std::string>());
  // The kinds listed here cannot rely on the general route below: either the update ignores them,
  // or they keep data outside the reverse maps cleaned at the end.
  switch (kind) {
    case ScanKind::Defines: return;
    case ScanKind::Localisation:
      remove_loc_file_keys(index, path);
      replace_file_variables(index, path, {});
      // The replacement with no sites has just stored an empty entry for the file, so this must
      // come after it.
      index.variables_by_file.remove(normalize_path_key(path));
      return remove_file_layers(index.localisation_keys, index.localisation_keys_by_file, path);
    case ScanKind::LocalisationTexts:
      replace_file_variables(index, path, {});
      index.variables_by_file.remove(normalize_path_key(path));
      index.loc_text_key_words.remove(normalize_path_key(path));
      return;
    case ScanKind::CountryFiles: return remove_file_layers(index.country_tags, index.country_tags_by_file, path);
    case ScanKind::IgnoredLocalisationKeys:
      return remove_file_layers(index.ignored_localisation_keys, index.ignored_localisation_keys_by_file, path);
    case ScanKind::VariablesAndEventTargets:
      // Clears the occurrences, but also stores empty name lists and the word hashes of the empty
      // text; the three removals that follow take those out again.
      update_variables(index, path, empty);
      index.variables_by_file.remove(normalize_path_key(path));
      index.event_targets_by_file.remove(normalize_path_key(path));
      index.script_words.remove(normalize_path_key(path));
      return;
    case ScanKind::StrategicRegions: return remove_file_regions(index, path);
    case ScanKind::DecisionCategories:
      // The argument is evaluated before the call, so the file's entries are already gone when the
      // search starts. With an empty kept list, each name they held is erased unless another file
      // lists it.
      drop_unlisted_categories(index, remove_file_entries(index, path), {}, path);
      return;
    default:
      break;
  }
  // With no items to extract, the replacement steps find only old names and remove the file's
  // layers from the maps of this kind.
  update_file_index(index, path, empty, kind);
  // The update left empty reverse entries; a deleted file keeps none. Entries
  // that still list names belong to kinds not purged yet.
  const SharedStr key = normalize_path_key(path);
  // Goes through the reverse maps of all kinds that reach this point, not just the one being
  // purged, which is harmless because only empty lists are erased. The variables are here for the
  // interface kind.
  for (ReverseFileMap* reverse :
       {&index.events_by_file, &index.event_namespaces_by_file, &index.scripted_triggers_by_file,
        &index.scripted_effects_by_file, &index.scripted_localisation_by_file, &index.achievements_by_file,
        &index.custom_modifiers_by_file, &index.ideologies_by_file, &index.sub_ideologies_by_file,
        &index.traits_by_file, &index.ideas_by_file, &index.characters_by_file, &index.buildings_by_file,
        &index.resources_by_file, &index.state_categories_by_file, &index.continents_by_file,
        &index.country_tag_aliases_by_file, &index.leader_abilities_by_file, &index.ai_strategy_plans_by_file,
        &index.ai_areas_by_file, &index.music_assets_by_file, &index.music_stations_by_file, &index.songs_by_file,
        &index.sounds_by_file, &index.sound_effects_by_file, &index.sound_falloffs_by_file,
        &index.sound_categories_by_file, &index.portraits_by_file, &index.sprites_by_file, &index.terrain_by_file,
        &index.balance_of_power_by_file, &index.division_templates_by_file, &index.fleets_by_file,
        &index.unit_types_by_file, &index.national_focuses_by_file, &index.decisions_by_file,
        &index.technologies_by_file, &index.technology_categories_by_file, &index.variables_by_file}) {
    // Lookup and erasure share one lock, so a list cannot gain names between the check and the
    // removal.
    auto guard = reverse->lock_key(key);
    if (const auto* names = guard.find(key); names && names->empty()) guard.erase(key);
  }
}

}  // namespace qmk
