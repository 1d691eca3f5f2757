#pragma once

#include <absl/container/flat_hash_map.h>

#include <string>
#include <utility>
#include <vector>

#include "extract/country_tags.h"
#include "extract/variables.h"
#include "index/records.h"
#include "index/script_words.h"
#include "scanner/layered_output.h"
#include "scanner/scan_job.h"
#include "utils/word_hashes.h"

namespace qmk {

// The scan jobs of the script folders: each runs the shared job loop over the
// files the scan chose and fills the maps it is lent, one layer per file that
// defines a name: a later file's layer goes after the earlier ones' (before
// them where the extractor keeps the first definition).

// File path as listed -> the category names the file declares.
using DecisionCategoryFiles = absl::flat_hash_map<std::string, std::vector<std::string>>;

void scan_bop_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<BopRecord>& out);
void scan_oob_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<DivisionTemplateRecord>& templates,
                    LayeredOutput<FleetRecord>& fleets);
// Templates that effects create; a file that never writes the key is not parsed.
void scan_created_template_files(ScanFileList files, const IgnorePatterns& ignore,
                                 LayeredOutput<DivisionTemplateRecord>& templates);
void scan_idea_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<IdeaRecord>& out);
void scan_unit_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<UnitTypeRecord>& out);
// Definitions first, then the events each one fires, from one parse.
void scan_event_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<EventRecord>& out);
void scan_state_files(ScanFileList files, const IgnorePatterns& ignore, NumberedOutput<StateRecord>& out);
void scan_ai_area_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<AiAreaRecord>& out);
void scan_decision_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<DecisionRecord>& out);
void scan_decision_category_files(ScanFileList files, const IgnorePatterns& ignore, DecisionCategoryFiles& out);
void scan_modifier_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<DefinitionRecord>& out);
void scan_scripted_trigger_files(ScanFileList files, const IgnorePatterns& ignore,
                                 LayeredOutput<ScriptedDefinitionRecord>& out);
// (file path as listed, its words) of each file a job read.
using ScriptWordOutput = FileWordLists;
// Also the words of each file's text.
void scan_variable_files(ScanFileList files, const IgnorePatterns& ignore, VariableOutput& variables,
                         EventTargetOutput& event_targets, ScriptWordOutput& words);
void scan_country_tag_alias_files(ScanFileList files, const IgnorePatterns& ignore,
                                  LayeredOutput<DefinitionRecord>& out);
void scan_technology_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<TechnologyRecord>& out);
void scan_ai_strategy_plan_files(ScanFileList files, const IgnorePatterns& ignore,
                                 LayeredOutput<AiStrategyPlanRecord>& out);
void scan_continent_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<DefinitionRecord>& out);
// Ideologies and the sub-ideologies each file's ideologies give.
void scan_ideology_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<IdeologyRecord>& ideologies,
                         LayeredOutput<SubIdeologyRecord>& subs);
LayeredOutput<DefinitionRecord> scan_event_namespace_files(ScanFileList files, const IgnorePatterns& ignore);
// Sprites of interface files; each syntax finding that lost part of a file
// goes to standard error as one "Failed to parse GFX file" line. With
// `gui_variables`, the variable sites of the texts of the ".gui" files too.
void scan_sprite_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<SpriteRecord>& out,
                       VariableOutput* gui_variables = nullptr);

void scan_focus_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<FocusRecord>& out);
// Every trait gets `label`, the kind of its folder.
void scan_trait_files(ScanFileList files, const IgnorePatterns& ignore, std::string_view label,
                      LayeredOutput<TraitRecord>& out);
void scan_scientist_trait_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<TraitRecord>& out);
void scan_terrain_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<TerrainRecord>& out);
void scan_building_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<BuildingRecord>& out);
void scan_resource_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<ResourceRecord>& out);
void scan_achievement_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<AchievementRecord>& out);
void scan_scripted_localisation_files(ScanFileList files, const IgnorePatterns& ignore,
                                      LayeredOutput<DefinitionRecord>& out);
void scan_state_category_files(ScanFileList files, const IgnorePatterns& ignore,
                               LayeredOutput<StateCategoryRecord>& out);
void scan_technology_tag_files(ScanFileList files, const IgnorePatterns& ignore,
                               LayeredOutput<TechnologyTagRecord>& out);
void scan_strategic_region_files(ScanFileList files, const IgnorePatterns& ignore,
                                 LayeredNumberedOutput<StrategicRegionRecord>& out);
void scan_ability_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<LeaderAbilityRecord>& out);

void scan_character_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<CharacterRecord>& out);
void scan_portrait_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<PortraitRecord>& out);
void scan_ace_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<DefinitionRecord>& out);

// Music: ".asset" files give music assets, ".txt" files stations and songs
// (extensions in any letter case); other files are not read.
void scan_music_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<MusicAssetRecord>& assets,
                      LayeredOutput<DefinitionRecord>& stations, LayeredOutput<DefinitionRecord>& songs);
// Sound ".asset" files, each through parse_sound_file.
void scan_sound_files(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<SoundRecord>& sounds,
                      LayeredOutput<SoundEffectRecord>& sound_effects, LayeredOutput<DefinitionRecord>& falloffs,
                      LayeredOutput<SoundCategoryRecord>& categories);
// Text colour codes of the textcolors blocks of interface files; the files
// are searched, not parsed.
void scan_color_codes(ScanFileList files, const IgnorePatterns& ignore, LayeredOutput<TextColorRecord>& out);

// True for a path below its scan root ("\" read as "/") that lies in none of
// the folders the variable job passes over: map, interface, gfx and
// localisation, at any depth, whole folder names only.
bool is_variable_scan_path(std::string_view relative_path);

}  // namespace qmk
