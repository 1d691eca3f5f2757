/*
 * Finds the definition under an editor position. The position is first turned into byte columns,
 * then each kind is searched in two steps: the file's reverse map gives the names, and the kind
 * map gives each name's layers, of which those from the asked file are tested. The first hit ends
 * the search, so the order of kinds decides between overlapping ranges. Variables take a separate
 * path, because they are stored as occurrences and not as layers.
 */
#include "index/symbol_at_position.h"

#include <vector>

#include "index/layer_fields.h"
#include "index/scan_roots.h"
#include "utils/line_index.h"

namespace qmk {
namespace {

// `path` borrows the caller's text, so a Query must not outlive the call that built it.
struct Query {
  SharedStr key;  // reverse-map key of the file
  std::string_view path;
  std::uint32_t line = 0;
  std::uint32_t col = 0;
};

// Names of one kind that the file lists; the reverse map's shard is released
// before the kind map is read.
std::vector<SharedStr> listed_names(const ReverseFileMap& reverse, const SharedStr& key) {
  // A file with no entry gives an empty list, so the callers' loops simply find nothing.
  return reverse.get(key).value_or(std::vector<SharedStr>{});
}

// Tests, for each listed name, the layers that the asked file defines (the
// highest first), never another file's; a name the file no longer defines is
// skipped.
template <class R>
std::optional<SymbolAtPosition> find_in_kind(const KindMap<R>& map, const ReverseFileMap& reverse, IndexKind kind,
                                             const Query& q) {
  for (const auto& name : listed_names(reverse, q.key)) {
    auto value = map.get(name);
    // The names are a copy taken earlier, so a writer may have removed this one since.
    if (!value) continue;
    if (value->len() == 0) fail_empty_layered_value();
    const auto layers = value->layers();
    for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
      if (!is_same_file(layer_file(*it).view(), q.path)) continue;
      const LineColRange& range = layer_range(*it);
      if (range_contains(range, q.line, q.col)) return SymbolAtPosition{range, kind, name.str()};
    }
  }
  return std::nullopt;
}

// Walks the known occurrences of each listed name in whatever file they lie, so a widely used name
// costs more than its uses in this file.
std::optional<SymbolAtPosition> find_variable(const SymbolIndex& ix, const Query& q) {
  for (const auto& name : listed_names(ix.variables_by_file, q.key)) {
    for (const auto& occurrence : ix.variable_occurrences.known_occurrences(name))
      if (is_same_file(occurrence.file.view(), q.path) && range_contains(occurrence.range, q.line, q.col))
        return SymbolAtPosition{occurrence.range, IndexKind::Variable, name.str()};
  }
  return std::nullopt;
}

}  // namespace

// Columns matter only on the first and last line. For a range from 2:4 to 4:1, 3:90 is inside, 2:3
// is before it, 4:1 is still inside and 4:2 is past it.
bool range_contains(const LineColRange& r, std::uint32_t line, std::uint32_t col) {
  if (line < r.start_line || line > r.end_line) return false;
  if (line == r.start_line && col < r.start_col) return false;
  if (line == r.end_line && col > r.end_col) return false;
  return true;
}

std::optional<SymbolAtPosition> symbol_at_position(const SymbolIndex& ix, std::string_view path, std::string_view text,
                                                   Position position) {
  // Must come before any range test, since the stored ranges count columns in bytes.
  const auto [line, col] = position_to_byte_column(text, position.line, position.character);
  const Query q{normalize_path_key(path), path, line, col};
  using K = IndexKind;
  std::optional<SymbolAtPosition> found;
  auto try_kind = [&](const auto& map, const ReverseFileMap& reverse, IndexKind kind) {
    // Once something is found the remaining calls do nothing: a leader ability and an event that
    // both hold the point give the leader ability.
    if (!found) found = find_in_kind(map, reverse, kind, q);
  };
  try_kind(ix.leader_abilities, ix.leader_abilities_by_file, K::LeaderAbility);
  try_kind(ix.ace_modifiers, ix.ace_modifiers_by_file, K::AceModifier);
  try_kind(ix.achievements, ix.achievements_by_file, K::Achievement);
  try_kind(ix.ai_areas, ix.ai_areas_by_file, K::AiArea);
  try_kind(ix.ai_strategy_plans, ix.ai_strategy_plans_by_file, K::AiStrategyPlan);
  try_kind(ix.buildings, ix.buildings_by_file, K::Building);
  try_kind(ix.characters, ix.characters_by_file, K::Character);
  try_kind(ix.national_focuses, ix.national_focuses_by_file, K::NationalFocus);
  try_kind(ix.ideas, ix.ideas_by_file, K::Idea);
  try_kind(ix.portraits, ix.portraits_by_file, K::Portrait);
  try_kind(ix.resources, ix.resources_by_file, K::Resource);
  try_kind(ix.sprites, ix.sprites_by_file, K::Sprite);
  try_kind(ix.state_categories, ix.state_categories_by_file, K::StateCategory);
  try_kind(ix.terrain, ix.terrain_by_file, K::Terrain);
  try_kind(ix.unit_types, ix.unit_types_by_file, K::UnitType);
  try_kind(ix.technologies, ix.technologies_by_file, K::Technology);
  try_kind(ix.balance_of_power, ix.balance_of_power_by_file, K::BalanceOfPower);
  try_kind(ix.decisions, ix.decisions_by_file, K::Decision);
  try_kind(ix.text_colours, ix.text_colours_by_file, K::TextColour);
  try_kind(ix.events, ix.events_by_file, K::Event);
  try_kind(ix.technology_categories, ix.technology_categories_by_file, K::TechnologyCategory);
  // A variable inside a range matched above is therefore not reported.
  if (!found) found = find_variable(ix, q);
  return found;
}

}  // namespace qmk
