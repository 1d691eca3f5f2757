/*
 * Holds the scan jobs that turn lists of script files into records. A job reads its files in list
 * order, passes each one's parsed items or raw text to an extractor, and stores the result in
 * outputs owned by the caller. Where the output is layered, the records first gather in a buffer
 * for that one file, and add_file_layers then moves them in as the file's layers. List order
 * therefore decides which record of a repeated key is in force: the later file's by default, the
 * first file's for jobs that pass FirstKept.
 */
#include "scanner/scan_jobs.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "extract/abilities.h"
#include "extract/ace_modifiers.h"
#include "extract/characters.h"
#include "extract/music.h"
#include "extract/portraits.h"
#include "extract/sounds.h"
#include "extract/text_colors.h"
#include "extract/achievements.h"
#include "extract/ai_definitions.h"
#include "extract/buildings.h"
#include "extract/focuses.h"
#include "extract/resources.h"
#include "extract/scripted_localisations.h"
#include "extract/state_categories.h"
#include "extract/strategic_regions.h"
#include "extract/technology_tags.h"
#include "extract/terrain_categories.h"
#include "extract/traits.h"
#include "extract/balance_of_power.h"
#include "extract/continents.h"
#include "extract/country_tag_aliases.h"
#include "extract/custom_modifiers.h"
#include "extract/decisions.h"
#include "extract/event_namespaces.h"
#include "extract/events.h"
#include "extract/ideas.h"
#include "extract/ideologies.h"
#include "extract/order_of_battle.h"
#include "extract/scripted_definitions.h"
#include "extract/sprites.h"
#include "extract/states.h"
#include "extract/technologies.h"
#include "extract/unit_types.h"
#include "scanner/file_walk.h"
#include "utils/ascii_case.h"
#include "utils/paths.h"
#include "utils/text_lines.h"

namespace qmk {

namespace {

// A job whose extractor fills one map: each file's records on their own,
// then moved in as that file's layers.
template <class R, class Extractor>
void run_into(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<R>& out, Extractor extractor,
              FileLayerOrder order = FileLayerOrder::LaterWins) {
  // The buffer is reused for the whole list, so the loop relies on add_file_layers leaving it
  // empty. Records left behind would show up again under the next file.
  ExtractorOutput<R> file;
  run_scan_job(files, ignore, [&](Items items, std::string_view text, std::string_view path) {
    extractor(items, text, path, file);
    add_file_layers(out, file, order);
  });
}

}  // namespace

// The plain form of a layered job: the extractor function is handed straight to run_into, which
// needs it to take items, text, path and the file's buffer, in that order.
void scan_bop_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<BopRecord>& out) {
  run_into(files, ignore, out, extract_bop_definitions);
}

void scan_oob_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<DivisionTemplateRecord>& templates,
                    LayeredOutput<FleetRecord>& fleets) {
  // One parse of an order of battle fills both buffers, and each goes to its own output. This is
  // why the job has its own loop instead of calling run_into, which handles a single record type.
  ExtractorOutput<DivisionTemplateRecord> file_templates;
  ExtractorOutput<FleetRecord> file_fleets;
  run_scan_job(files, ignore, [&](Items items, std::string_view text, std::string_view path) {
    extract_oob_definitions(items, text, path, file_templates, file_fleets);
    add_file_layers(templates, file_templates);
    add_file_layers(fleets, file_fleets);
  });
}

void scan_created_template_files(ScanFileList files, const IgnorePatterns& ignore,
                                 LayeredOutput<DivisionTemplateRecord>& templates) {
  // Must stay in lower case: the search below lowers the file's characters but not the key's, so a
  // capital in it would never match.
  constexpr std::string_view kKey = "division_template";
  // A cheap test on the raw text that spares a full parse. It also hits inside comments or longer
  // words, which costs a needless parse but loses nothing, since the extractor still decides what
  // counts.
  const auto names_key = [&](std::string_view text) {
    return std::search(text.begin(), text.end(), kKey.begin(), kKey.end(),
                       [](char a, char b) { return ascii_lower_char(a) == b; }) != text.end();
  };
  ExtractorOutput<DivisionTemplateRecord> file_templates;
  for_each_readable_file(files, ignore, any_file,
                         [&](const std::filesystem::path&, const std::string& name, std::string&& text) {
                           // Has to come before the text is moved into the parser. A file without
                           // the word adds no layers at all.
                           if (!names_key(text)) return;
                           const ParsedFile parsed = parse_script(std::make_shared<const std::string>(std::move(text)));
                           extract_created_division_templates(items_of(parsed.items), parsed.text_view(), name,
                                                              file_templates);
                           add_file_layers(templates, file_templates);
                         });
}

void scan_idea_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<IdeaRecord>& out) {
  run_into(files, ignore, out, extract_idea_pictures);
}

void scan_unit_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<UnitTypeRecord>& out) {
  run_into(files, ignore, out, extract_unit_types);
}

void scan_event_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<EventRecord>& out) {
  // Definitions and calls are gathered in two passes over the same items, and the file is layered
  // only after both. Layering between them would move the definitions away before the calls pass
  // has seen the buffer.
  ExtractorOutput<EventRecord> file;
  run_scan_job(files, ignore, [&](Items items, std::string_view text, std::string_view path) {
    extract_event_definitions(items, text, path, file);
    extract_event_calls(items, text, std::nullopt, file);
    add_file_layers(out, file);
  });
}

// States are not layered: the extractor gets the shared output itself for every file, so there is
// no per-file buffer and no add_file_layers step. Compare scan_strategic_region_files, which
// layers its numbered records.
void scan_state_files(ScanFileList files, const IgnorePatterns& ignore, NumberedOutput<StateRecord>& out) {
  run_scan_job(files, ignore, [&](Items items, std::string_view text, std::string_view path) {
    extract_states(items, text, path, out);
  });
}

void scan_ai_area_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<AiAreaRecord>& out) {
  run_into(files, ignore, out, extract_ai_areas);
}

void scan_decision_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<DecisionRecord>& out) {
  run_into(files, ignore, out, extract_decisions);
}

void scan_decision_category_files(ScanFileList files, const IgnorePatterns& ignore, DecisionCategoryFiles& out) {
  for_each_readable_file(files, ignore, any_file,
                         [&](const std::filesystem::path& path, const std::string& name, std::string&& text) {
                           const ParsedFile parsed = parse_script(std::make_shared<const std::string>(std::move(text)));
                           // The result is kept whole under the file's path text rather than
                           // merged by key. Each file that could be read gets an entry, whatever
                           // the extractor found, and a path listed twice keeps the later result.
                           out.insert_or_assign(name, extract_decision_categories(items_of(parsed.items), parsed.text_view()));
                         });
}

// The file list carries the precedence between folders. Files of common/modifiers come before
// those of common/dynamic_modifiers, so for a key found in both, the dynamic one is in force.
void scan_modifier_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<DefinitionRecord>& out) {
  run_into(files, ignore, out, extract_custom_modifiers);
}

void scan_scripted_trigger_files(ScanFileList files, const IgnorePatterns& ignore,
                                 LayeredOutput<ScriptedDefinitionRecord>& out) {
  run_into(files, ignore, out, extract_scripted_definitions);
}

void scan_variable_files(ScanFileList files, const IgnorePatterns& ignore, VariableOutput& variables,
                         EventTargetOutput& event_targets, ScriptWordOutput& words) {
  for_each_readable_file(files, ignore, any_file,
                         [&](const std::filesystem::path&, const std::string& name, std::string&& text) {
                           // The words are hashed from the raw text, so this must run before the
                           // text is moved into the parser. An entry is appended for each file
                           // read, with no check for a path already present.
                           words.emplace_back(name, word_hashes(text));
                           const ParsedFile parsed = parse_script(std::make_shared<const std::string>(std::move(text)));
                           // Takes the whole ParsedFile instead of its items and text, and writes
                           // to both shared outputs directly, with no layering step in this job.
                           extract_variables_and_event_targets(parsed, name, variables, event_targets);
                         });
}

void scan_country_tag_alias_files(ScanFileList files, const IgnorePatterns& ignore,
                                  LayeredOutput<DefinitionRecord>& out) {
  run_into(files, ignore, out, extract_country_tag_aliases);
}

void scan_technology_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<TechnologyRecord>& out) {
  run_into(files, ignore, out, extract_technologies);
}

void scan_ai_strategy_plan_files(ScanFileList files, const IgnorePatterns& ignore,
                                 LayeredOutput<AiStrategyPlanRecord>& out) {
  run_into(files, ignore, out, extract_ai_strategy_plans);
}

void scan_continent_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<DefinitionRecord>& out) {
  run_into(files, ignore, out, extract_continents);
}

void scan_ideology_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<IdeologyRecord>& ideologies,
                         LayeredOutput<SubIdeologyRecord>& subs) {
  ExtractorOutput<IdeologyRecord> file;
  run_scan_job(files, ignore, [&](Items items, std::string_view text, std::string_view path) {
    extract_ideologies(items, text, path, file);
    // The sub-ideologies are derived from the file's ideology records, so this has to happen
    // before the next line moves those records out of the buffer. Swapping the two would leave
    // nothing to derive from.
    ExtractorOutput<SubIdeologyRecord> file_subs = derive_sub_ideologies(file);
    add_file_layers(ideologies, file);
    add_file_layers(subs, file_subs);
  });
}

LayeredOutput<DefinitionRecord> scan_event_namespace_files(ScanFileList files, const IgnorePatterns& ignore) {
  LayeredOutput<DefinitionRecord> out;
  // The first file to declare a namespace stays in force. The event_namespaces order in
  // scan_file_order carries the same first-kept setting for updates, so the two have to change
  // together.
  run_into(files, ignore, out, extract_event_namespaces, FileLayerOrder::FirstKept);
  return out;
}

void scan_sprite_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<SpriteRecord>& out,
                       VariableOutput* gui_variables) {
  ExtractorOutput<SpriteRecord> file;
  for_each_readable_file(files, ignore, any_file,
                         [&](const std::filesystem::path&, const std::string& name, std::string&& text) {
                           // Passing null for `gui_variables` turns this pass off. It reads the
                           // raw text and so must come before the text is moved into
                           // parse_sprite_file.
                           if (gui_variables && interface_texts_read_variables(name))
                             extract_text_variables(skip_bom(text), false, name, *gui_variables);
                           // The lines the parser returns are printed to stderr and do not stop
                           // the job: whatever records reached the buffer are still layered, and
                           // the next file is read.
                           for (const std::string& line : parse_sprite_file(name, std::move(text), file)) {
                             std::fprintf(stderr, "%s\n", line.c_str());
                           }
                           add_file_layers(out, file);
                         });
}

// Expects the files of common/national_focus ahead of those of common/continuous_focus, as the
// focuses order has them, so that a scan and an update agree on the layer in force.
void scan_focus_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<FocusRecord>& out) {
  run_into(files, ignore, out, extract_focuses);
}

// One label applies to the whole list, so files that need different labels have to be passed in
// separate calls.
void scan_trait_files(ScanFileList files, const IgnorePatterns& ignore, std::string_view label,
                      LayeredOutput<TraitRecord>& out) {
  // The lambda binds the label to fit the four-argument form run_into calls. Holding it as a view
  // is enough because run_into finishes before this function returns.
  run_into(files, ignore, out, [label](Items items, std::string_view text, std::string_view path,
                                       ExtractorOutput<TraitRecord>& file) {
    extract_traits(items, text, path, label, file);
  });
}

// Fills the same record type as scan_trait_files but takes no label. Where both write to one
// output, this job has to run last to match the traits order, which puts the scientist folder at
// the end.
void scan_scientist_trait_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<TraitRecord>& out) {
  run_into(files, ignore, out, extract_scientist_traits);
}

void scan_terrain_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<TerrainRecord>& out) {
  run_into(files, ignore, out, extract_terrain_categories);
}

void scan_building_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<BuildingRecord>& out) {
  run_into(files, ignore, out, extract_buildings);
}

void scan_resource_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<ResourceRecord>& out) {
  run_into(files, ignore, out, extract_resources);
}

// The first record of a key is kept, so common/achievements.txt must lead the list to win over the
// files of the folder. The achievements order in scan_file_order carries the same setting.
void scan_achievement_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<AchievementRecord>& out) {
  run_into(files, ignore, out, extract_achievements, FileLayerOrder::FirstKept);
}

void scan_scripted_localisation_files(ScanFileList files, const IgnorePatterns& ignore,
                                      LayeredOutput<DefinitionRecord>& out) {
  run_into(files, ignore, out, extract_scripted_localisations);
}

void scan_state_category_files(ScanFileList files, const IgnorePatterns& ignore,
                               LayeredOutput<StateCategoryRecord>& out) {
  run_into(files, ignore, out, extract_state_categories);
}

void scan_technology_tag_files(ScanFileList files, const IgnorePatterns& ignore,
                               LayeredOutput<TechnologyTagRecord>& out) {
  run_into(files, ignore, out, extract_technology_tags);
}

void scan_strategic_region_files(ScanFileList files, const IgnorePatterns& ignore,
                                 LayeredNumberedOutput<StrategicRegionRecord>& out) {
  // Does what run_into does, written out because the buffer is a NumberedOutput and run_into is
  // tied to ExtractorOutput. The same rule holds: the buffer has to be empty again when the next
  // file starts.
  NumberedOutput<StrategicRegionRecord> file;
  run_scan_job(files, ignore, [&](Items items, std::string_view text, std::string_view path) {
    extract_strategic_regions(items, text, path, file);
    add_file_layers(out, file);
  });
}

void scan_ability_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<LeaderAbilityRecord>& out) {
  run_into(files, ignore, out, extract_abilities);
}

// With the characters order, files of common/characters come first and those of history/general
// after them, so a character found in both takes its record in force from history/general.
void scan_character_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<CharacterRecord>& out) {
  run_into(files, ignore, out, extract_characters);
}

void scan_portrait_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<PortraitRecord>& out) {
  run_into(files, ignore, out, extract_portraits);
}

void scan_ace_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<DefinitionRecord>& out) {
  run_into(files, ignore, out, extract_ace_modifiers);
}

void scan_music_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<MusicAssetRecord>& assets,
                      LayeredOutput<DefinitionRecord>& stations, LayeredOutput<DefinitionRecord>& songs) {
  // The extension decides before the file is read: an .ogg is never loaded.
  const auto music_script = [](const std::filesystem::path& path) {
    // filename() returns a temporary path, so the name is copied into a string; a view of it would
    // dangle after this line.
    const std::string name = path.filename().native();
    return extension_is(name, "asset") || extension_is(name, "txt");
  };
  ExtractorOutput<MusicAssetRecord> file_assets;
  ExtractorOutput<DefinitionRecord> file_stations, file_songs;
  for_each_readable_file(files, ignore, music_script,
                         [&](const std::filesystem::path& path, const std::string& name, std::string&& text) {
                           const std::string file_name = path.filename().native();
                           // The filter has already limited the list to two extensions, so a file
                           // that is not an .asset is a .txt here.
                           const bool asset = extension_is(file_name, "asset");
                           const ParsedFile parsed = parse_script(std::make_shared<const std::string>(std::move(text)));
                           const Items items = items_of(parsed.items);
                           // Each branch layers just the buffers it filled. An .asset file adds
                           // tracks only, while a .txt file adds stations and songs from a single
                           // extraction.
                           if (asset) {
                             extract_music_tracks(items, parsed.text_view(), name, file_assets);
                             add_file_layers(assets, file_assets);
                           } else {
                             extract_music_stations(items, parsed.text_view(), name, file_stations, file_songs);
                             add_file_layers(stations, file_stations);
                             add_file_layers(songs, file_songs);
                           }
                         });
}

void scan_sound_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<SoundRecord>& sounds,
                      LayeredOutput<SoundEffectRecord>& sound_effects, LayeredOutput<DefinitionRecord>& falloffs,
                      LayeredOutput<SoundCategoryRecord>& categories) {
  // One call of the parser fills all four buffers, so a sound file is read and parsed once however
  // many kinds of record it holds. Each buffer is then layered into its own output.
  ExtractorOutput<SoundRecord> file_sounds;
  ExtractorOutput<SoundEffectRecord> file_effects;
  ExtractorOutput<DefinitionRecord> file_falloffs;
  ExtractorOutput<SoundCategoryRecord> file_categories;
  for_each_readable_file(files, ignore, any_file,
                         [&](const std::filesystem::path& path, const std::string&, std::string&& text) {
                           // Unlike the other jobs, this one passes on the path itself rather than
                           // its text form.
                           parse_sound_file(path, std::move(text), file_sounds, file_effects, file_falloffs,
                                            file_categories);
                           add_file_layers(sounds, file_sounds);
                           add_file_layers(sound_effects, file_effects);
                           add_file_layers(falloffs, file_falloffs);
                           add_file_layers(categories, file_categories);
                         });
}

void scan_color_codes(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<TextColorRecord>& out) {
  ExtractorOutput<TextColorRecord> file;
  for_each_readable_file(files, ignore, any_file,
                         [&](const std::filesystem::path&, const std::string& name, std::string&& text) {
                           // A file may hold several blocks. They all gather in one buffer and are
                           // layered once after the loop, so they form a single file's layers
                           // instead of competing as separate ones.
                           for (const TextColorsBlock& block : find_textcolors_blocks(text)) {
                             read_color_codes(block, name, file);
                           }
                           add_file_layers(out, file);
                         });
}

// Expects a path below its root. With a full path, a parent folder that happened to be called
// "map" would rule out everything beneath it. The comparison is exact, so "Map/a.txt" is accepted
// while "map/a.txt" is not.
bool is_variable_scan_path(std::string_view relative_path) {
  // Kept in a named string because `rest` and `folder` are views into it for the whole loop.
  const std::string slashed = to_forward_slashes(relative_path);
  std::string_view rest = slashed;
  // Every component but the file name is a folder.
  for (std::size_t slash = rest.find('/'); slash != std::string_view::npos; slash = rest.find('/')) {
    const std::string_view folder = rest.substr(0, slash);
    for (std::string_view skipped : {"map", "interface", "gfx", "localisation"}) {
      if (folder == skipped) return false;
    }
    // Moves on to the next component. For "common/gfx/a.txt", "common" passes, "gfx/a.txt"
    // remains, and "gfx" then returns false. For "events/map.txt" the loop ends with "map.txt"
    // left over, which is a file name and is not compared, so the path is accepted.
    rest.remove_prefix(slash + 1);
  }
  return true;
}

}  // namespace qmk
