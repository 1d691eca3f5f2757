#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/scope.h"
#include "index/kind_map.h"
#include "index/records.h"
#include "utils/shared_str.h"
#include "utils/stop_check.h"
#include "index/sharded_map.h"
#include "index/variable_map.h"
#include "index/document_identity.h"
#include "protocol/protocol_types.h"
#include "parser/ast.h"
#include "parser/loc_parser.h"
#include "scanner/ignore_patterns.h"

namespace qmk {

class LineIndex;

// What every rule reads while one script document is checked. The maps are
// the live maps of the symbol index (or empty ones in check mode); nothing is
// copied. Rules name the maps by their kind.
struct RuleContext {
  std::optional<std::string> game_path;
  const DocumentIdentity& document;
  std::string_view uri;   // the document's URI as the editor sent it
  std::string_view text;  // every span of the tree points into it

  const KindMap<LocEntry>& localisation_keys;                    // 41
  const KindMap<DefinitionRecord>& ignored_localisation_keys;    // keys that need no text
  const KindMap<ScriptedDefinitionRecord>& scripted_triggers;    // 0
  const KindMap<ScriptedDefinitionRecord>& scripted_effects;     // 1
  const KindMap<IdeologyRecord>& ideologies;                     // 3
  const KindMap<SubIdeologyRecord>& sub_ideologies;              // 4
  const KindMap<TraitRecord>& traits;                            // 5
  const KindMap<SpriteRecord>& sprites;                          // 6
  const KindMap<IdeaRecord>& ideas;                              // 7
  const KindMap<CharacterRecord>& characters;                    // 8
  const ShardedMap<std::uint32_t, ProvinceRecord>& provinces;    // 33
  const ShardedMap<SharedStr, std::string>& modifier_mappings;  // modifier -> localisation key

  const IgnorePatternList& ignore_localization;
  std::vector<AstComment> comments;  // comments of the top-level list, in order

  const KindMap<SoundEffectRecord>& sound_effects;                           // 22
  const KindMap<CountryTagRecord>& country_tags;                             // 43
  const KindMap<DefinitionRecord>& country_tag_aliases;
  const KindMap<BuildingRecord>& buildings;                                  // 31
  const KindMap<ResourceRecord>& resources;                                  // 47
  const KindMap<StateCategoryRecord>& state_categories;                      // 48
  const KindMap<DefinitionRecord>& continents;
  const ShardedMap<std::uint32_t, StrategicRegionRecord>& strategic_regions;  // 28
  const KindMap<TerrainRecord>& terrain;                                     // 29
  const KindMap<LeaderAbilityRecord>& leader_abilities;                      // 11
  const KindMap<DefinitionRecord>& ace_modifiers;                            // 12

  std::span<const std::string> roots;  // scan roots in root order

  const KindMap<UnitTypeRecord>& unit_types;                // 51
  const OccurrenceMap<EventTargetRecord>& event_targets;    // 16
  const KindMap<DefinitionRecord>& event_namespaces;        // 27
  const KindMap<EventRecord>& events;                       // 9
  const KindMap<DecisionRecord>& decisions;                 // 45
  const KindMap<DivisionTemplateRecord>& division_templates;  // orders of battle and the effects that create them
  const ShardedSet<SharedStr>& decision_categories;
  const KindMap<AchievementRecord>& achievements;  // custom achievements and ribbons, for scopes

  const LineIndex& line_index;
  bool styling_enabled = false;
  bool scope_validation_enabled = false;
  StopCheck stop = {};  // polled once per node of the walk
};

// Whether a map of the context is empty, asked of the map once per rule
// instance (one document).
class EmptyOnce {
 public:
  template <class Map>
  bool operator()(const Map& map) {
    if (!known_) known_ = map.empty();
    return *known_;
  }

 private:
  std::optional<bool> known_;
};

// Key text of a statement (a quoted key keeps its quotes).
std::string_view rule_key(const RuleContext& context, const AstStatement& node);

// The scope a node is written in: below the frame its own block opened.
Scope written_scope(const ScopeStack& stack, bool pushed_frame);

// The nodes a rule acts on in one document, asked once before the walk. The
// engine leaves out every other node, so a rule that states keys must do
// nothing on the nodes it does not name.
struct RuleInterest {
  enum class Nodes : std::uint8_t { None, Keys, Every };
  Nodes nodes = Nodes::Every;
  std::span<const std::string_view> keys;  // ASCII lower case; the nodes whose key folds to one of them
  bool pushed_frames = false;              // stateless: also every node whose block opened the top frame

  static RuleInterest none() { return RuleInterest{Nodes::None, {}, false}; }
  static RuleInterest every_node() { return RuleInterest{}; }
  static RuleInterest on_keys(std::span<const std::string_view> keys, bool pushed_frames = false) {
    return RuleInterest{Nodes::Keys, keys, pushed_frames};
  }
};

// A rule with state for one document: told when a key/value node is entered
// and left, and when the walk is over. Operations a rule does not need stay
// the empty defaults.
class StatefulRule {
 public:
  virtual ~StatefulRule() = default;
  // Every node unless overridden.
  virtual RuleInterest interest(const RuleContext& context) const;
  // A rule on keys also gets every node while this is set (inside a block it
  // tracks); the engine reads it after each enter_node and exit_node.
  bool follows_every_node() const { return every_node_; }
  virtual void enter_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                          std::vector<Diagnostic>& diagnostics);
  virtual void exit_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                         std::vector<Diagnostic>& diagnostics);
  virtual void finish_document(const RuleContext& context, std::vector<Diagnostic>& diagnostics);

 protected:
  void follow_every_node(bool on) { every_node_ = on; }

 private:
  bool every_node_ = false;
};

// A rule that looks at each key/value node, and once at the whole document
// before the walk. `pushed_frame` tells whether the top of the stack is the
// scope this node's own block opens.
class StatelessRule {
 public:
  virtual ~StatelessRule() = default;
  // Every node unless overridden.
  virtual RuleInterest interest(const RuleContext& context) const;
  virtual void check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                          bool pushed_frame, std::vector<Diagnostic>& diagnostics);
  virtual void check_document(const NodeList& items, const RuleContext& context,
                              std::vector<Diagnostic>& diagnostics);
};

// What a rule factory may read when the engine builds the rules of one run.
struct RuleSetup {
  const RuleContext& context;
  const VariableMap& variables;  // 15
};

using StatefulRuleFactory = std::unique_ptr<StatefulRule> (*)(const RuleSetup& setup);
using StatelessRuleFactory = std::unique_ptr<StatelessRule> (*)(const RuleSetup& setup);

}  // namespace qmk
