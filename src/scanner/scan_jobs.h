#pragma once

#include <absl/container/flat_hash_map.h>

#include <string>
#include <vector>

#include "extract/country_tags.h"
#include "extract/variables.h"
#include "index/records.h"
#include "scanner/scan_job.h"

namespace qmk {

// The scan jobs of the script folders: each runs the shared job loop over the
// files the scan chose and fills the maps it is lent; a name met again in a
// later file replaces the earlier record unless its extractor keeps the first.

// File path as listed -> the category names the file declares.
using DecisionCategoryFiles = absl::flat_hash_map<std::string, std::vector<std::string>>;

void scan_bop_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<BopRecord>& out);
void scan_oob_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<DivisionTemplateRecord>& templates,
                    ExtractorOutput<FleetRecord>& fleets);
void scan_idea_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<IdeaRecord>& out);
void scan_unit_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<UnitTypeRecord>& out);
// Definitions first, then the events each one fires, from one parse.
void scan_event_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<EventRecord>& out);
void scan_state_files(ScanFileList files, const IgnorePatterns& ignore, NumberedOutput<StateRecord>& out);
void scan_ai_area_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<AiAreaRecord>& out);
void scan_decision_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<DecisionRecord>& out);
void scan_decision_category_files(ScanFileList files, const IgnorePatterns& ignore, DecisionCategoryFiles& out);
void scan_modifier_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<DefinitionRecord>& out);
void scan_scripted_trigger_files(ScanFileList files, const IgnorePatterns& ignore,
                                 ExtractorOutput<ScriptedDefinitionRecord>& out);
void scan_variable_files(ScanFileList files, const IgnorePatterns& ignore, VariableOutput& variables,
                         EventTargetOutput& event_targets);
void scan_country_tag_alias_files(ScanFileList files, const IgnorePatterns& ignore,
                                  ExtractorOutput<DefinitionRecord>& out);
void scan_technology_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<TechnologyRecord>& out);
void scan_ai_strategy_plan_files(ScanFileList files, const IgnorePatterns& ignore,
                                 ExtractorOutput<AiStrategyPlanRecord>& out);
void scan_continent_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<DefinitionRecord>& out);
ExtractorOutput<IdeologyRecord> scan_ideology_files(ScanFileList files, const IgnorePatterns& ignore);
ExtractorOutput<DefinitionRecord> scan_event_namespace_files(ScanFileList files, const IgnorePatterns& ignore);
// Sprites of interface files; each syntax finding of a file goes to standard
// error as one "Failed to parse GFX file" line.
void scan_sprite_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<SpriteRecord>& out);

void scan_focus_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<FocusRecord>& out);
// Every trait gets `label`, the kind of its folder.
void scan_trait_files(ScanFileList files, const IgnorePatterns& ignore, std::string_view label,
                      ExtractorOutput<TraitRecord>& out);
void scan_terrain_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<TerrainRecord>& out);
void scan_building_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<BuildingRecord>& out);
void scan_resource_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<ResourceRecord>& out);
void scan_achievement_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<AchievementRecord>& out);
void scan_scripted_localisation_files(ScanFileList files, const IgnorePatterns& ignore,
                                      ExtractorOutput<DefinitionRecord>& out);
void scan_state_category_files(ScanFileList files, const IgnorePatterns& ignore,
                               ExtractorOutput<StateCategoryRecord>& out);
void scan_technology_tag_files(ScanFileList files, const IgnorePatterns& ignore,
                               ExtractorOutput<TechnologyTagRecord>& out);
void scan_strategic_region_files(ScanFileList files, const IgnorePatterns& ignore,
                                 NumberedOutput<StrategicRegionRecord>& out);
void scan_ability_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<LeaderAbilityRecord>& out);

void scan_character_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<CharacterRecord>& out);
void scan_portrait_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<PortraitRecord>& out);
void scan_ace_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<DefinitionRecord>& out);

// Music: ".asset" files give music assets, ".txt" files stations and songs
// (extensions compared with their letter case); other files are not read.
void scan_music_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<MusicAssetRecord>& assets,
                      ExtractorOutput<DefinitionRecord>& stations, ExtractorOutput<DefinitionRecord>& songs);
// Sound ".asset" files, each through parse_sound_file.
void scan_sound_files(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<SoundRecord>& sounds,
                      ExtractorOutput<SoundEffectRecord>& sound_effects, ExtractorOutput<DefinitionRecord>& falloffs,
                      ExtractorOutput<SoundCategoryRecord>& categories);
// Text colour codes of the textcolors blocks of interface files; the files
// are searched, not parsed.
void scan_color_codes(ScanFileList files, const IgnorePatterns& ignore, ExtractorOutput<TextColorRecord>& out);

// True for a path below its scan root ("\" read as "/") that lies in none of
// the folders the variable job passes over: map, interface, gfx and
// localisation, at any depth, whole folder names only.
bool is_variable_scan_path(std::string_view relative_path);

}  // namespace qmk
