/*
 * Checks terrain names in two directions. For a node, the value of naval_terrain is compared with
 * the indexed terrains marked as naval. For a document in common/terrain, the terrain of each
 * indexed province is looked up among the defined names. Both stay silent while the index they
 * need is empty.
 */
#include "rules/terrain.h"

#include <absl/container/flat_hash_set.h>

#include <string>

#include <fmt/format.h>

#include "utils/ascii_case.h"
#include "rules/rule_report.h"
#include "utils/unicode.h"
#include "validation/diagnostics.h"

namespace qmk {

RuleInterest TerrainRule::interest(const RuleContext&) const {
  static constexpr std::string_view kNavalTerrainKeys[] = {"naval_terrain"};
  return RuleInterest::on_keys(kNavalTerrainKeys);
}

void TerrainRule::check_node(const AstStatement& node, const RuleContext& context, const ScopeStack&, bool,
                             std::vector<Diagnostic>& diagnostics) {
  if (!equals_ignore_ascii_case(rule_key(context, node), "naval_terrain")) return;
  const auto text = value_text(node.value, context.text);
  // With no terrain indexed, every value would look unknown.
  if (!text || context.terrain.empty()) return;
  bool found = false;
  std::vector<std::string> naval;
  for (std::size_t s = 0; s < context.terrain.shard_count(); ++s) {
    for (const auto& [name, value] : context.terrain.copy_shard(s)) {
      const TerrainRecord& terrain = value.current();
      if (!terrain.naval_terrain) continue;
      if (terrain.name == *text) found = true;
      // Names are gathered during the same pass as the search, but serve only the message. Shard
      // order does not matter, as known_names_suffix() sorts them.
      naval.push_back(name.str());
    }
  }
  if (found) return;
  report(diagnostics, context, node.value_range, DiagnosticCode::QMK5004,
         fmt::format("Unknown naval terrain '{}'{}. Naval terrains must be defined in common/terrain/*.txt with "
                     "naval_terrain = yes",
                     *text, known_names_suffix(std::move(naval))));
}

void TerrainRule::check_document(const NodeList&, const RuleContext& context, std::vector<Diagnostic>& diagnostics) {
  if (!context.document.in_folder("common/terrain", false)) return;
  absl::flat_hash_set<std::string> names;
  for (const SharedStr& name : context.terrain.keys()) names.insert(name.str());
  // Without any names, each province with a terrain would be reported.
  if (names.empty() || context.provinces.empty()) return;
  for (std::size_t s = 0; s < context.provinces.shard_count(); ++s) {
    for (const auto& [id, province] : context.provinces.copy_shard(s)) {
      const std::string terrain = to_lower_full(trim_white_space(province.terrain));
      // A province without a terrain is not a finding. The lookup and the message both use the
      // trimmed, lowercased form.
      if (terrain.empty() || names.contains(terrain)) continue;
      // The finding concerns a province, not a statement of this document, so it gets an all-zero
      // range.
      report(diagnostics, context, LineColRange{0, 0, 0, 0}, DiagnosticCode::QMK5005,
             fmt::format("Province {} uses unknown terrain '{}'. Terrains are defined in common/terrain/*.txt", id,
                         terrain));
    }
  }
}

std::unique_ptr<StatelessRule> make_terrain_rule(const RuleSetup&) { return std::make_unique<TerrainRule>(); }

}  // namespace qmk
