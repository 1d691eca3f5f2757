#pragma once

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "index/scope_walk.h"
#include "index/symbol_index.h"
#include "rules/rule.h"
#include "rules/rule_dispatch.h"

namespace qmk {

struct ValidationContext;

// Owned empty maps for a context that has no symbol index (check mode).
// Member names follow SymbolIndex so one builder serves both.
struct EmptyRuleMaps {
  KindMap<LocEntry> localisation_keys;
  KindMap<DefinitionRecord> ignored_localisation_keys;
  KindMap<ScriptedDefinitionRecord> scripted_triggers;
  KindMap<ScriptedDefinitionRecord> scripted_effects;
  KindMap<IdeologyRecord> ideologies;
  KindMap<SubIdeologyRecord> sub_ideologies;
  KindMap<TraitRecord> traits;
  KindMap<SpriteRecord> sprites;
  KindMap<IdeaRecord> ideas;
  KindMap<CharacterRecord> characters;
  ShardedMap<std::uint32_t, ProvinceRecord> provinces;
  ShardedMap<SharedStr, std::string> modifier_mappings;
  KindMap<SoundEffectRecord> sound_effects;
  KindMap<CountryTagRecord> country_tags;
  KindMap<DefinitionRecord> country_tag_aliases;
  KindMap<BuildingRecord> buildings;
  KindMap<ResourceRecord> resources;
  KindMap<StateCategoryRecord> state_categories;
  KindMap<DefinitionRecord> continents;
  ShardedMap<std::uint32_t, StrategicRegionRecord> strategic_regions;
  KindMap<TerrainRecord> terrain;
  KindMap<LeaderAbilityRecord> leader_abilities;
  KindMap<DefinitionRecord> ace_modifiers;
  KindMap<UnitTypeRecord> unit_types;
  OccurrenceMap<EventTargetRecord> event_targets;
  KindMap<DefinitionRecord> event_namespaces;
  KindMap<EventRecord> events;
  KindMap<DecisionRecord> decisions;
  KindMap<DivisionTemplateRecord> division_templates;
  ShardedSet<SharedStr> decision_categories;
  KindMap<AchievementRecord> achievements;
};

// Everything of a context that is not a map.
struct RuleContextInputs {
  std::optional<std::string> game_path;
  const DocumentIdentity& document;
  std::string_view text;
  const IgnorePatternList& ignore_localization;
  std::vector<AstComment> comments;
  std::span<const std::string> roots;
  const LineIndex& line_index;
  bool styling_enabled = false;
  bool scope_validation_enabled = false;
  StopCheck stop = {};
};

RuleContext make_rule_context(const SymbolIndex& index, RuleContextInputs inputs);
RuleContext make_rule_context(const EmptyRuleMaps& maps, RuleContextInputs inputs);

// The comment items of a list, in order.
std::vector<AstComment> collect_comments(const NodeList& items);

// Runs every rule over one parsed script document and appends the findings.
void run_rules(const ValidationContext& validation, const ParsedFile& parsed, std::vector<Diagnostic>& diagnostics,
               bool styling_enabled, const DocumentIdentity& document);
// The same with the caller's line index of `parsed`'s text.
void run_rules(const ValidationContext& validation, const ParsedFile& parsed, const LineIndex& line_index,
               std::vector<Diagnostic>& diagnostics, bool styling_enabled, const DocumentIdentity& document);

// The walk with its scope stack, started at `root`, then finish_document of
// every stateful rule.
void walk_rules(const NodeList& items, std::span<const std::unique_ptr<StatefulRule>> stateful,
                std::span<const std::unique_ptr<StatelessRule>> stateless, const RuleContext& context,
                std::vector<Diagnostic>& diagnostics, Scope root);

// Visits one node list and recurses into its blocks, handing each node to the rules that act on it.
void walk_rule_nodes(const NodeList& items, RuleDispatch& rules, const RuleContext& context,
                     std::vector<Diagnostic>& diagnostics, ScopeWalk& scopes, bool in_air_wings);

}  // namespace qmk
