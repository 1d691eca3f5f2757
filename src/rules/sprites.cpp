/*
 * Checks that values meant as sprite names exist in the sprite index. Both rules select nodes by
 * key, read the value's text and look it up through is_known_sprite(), which also accepts a frame
 * suffix. The idea rule first expands an idea's picture to its full name and tries looser forms
 * before it reports.
 */
#include "rules/sprites.h"

#include <string>

#include "utils/ascii_case.h"
#include "rules/rule_report.h"

namespace qmk {
bool has_sprite_named(const KindMap<SpriteRecord>& sprites, std::string_view name) {
  bool found = false;
  // A hit ends the scan only between shards; the callback still sees the rest of its own shard.
  for (std::size_t shard = 0; shard < sprites.shard_count() && !found; ++shard)
    sprites.for_each_in_shard(shard, [&](const SharedStr& key, const auto&) {
      const std::string_view k = key.view();
      // The length test comes first so that the index is in range. For "GFX_a", the key "GFX_a_1"
      // counts, but "GFX_ab" and "GFX_a" itself do not.
      if (k.size() > name.size() && k.starts_with(name) && k[name.size()] == '_') found = true;
    });
  return found;
}

bool is_known_sprite(const KindMap<SpriteRecord>& sprites, std::string_view name) {
  if (sprites.contains(name)) return true;
  const std::size_t colon = name.rfind(':');
  // "GFX_x:" has nothing after the colon and is refused here, since the digit loop would let an
  // empty suffix through.
  if (colon == std::string_view::npos || colon + 1 == name.size()) return false;
  for (const char c : name.substr(colon + 1))
    if (c < '0' || c > '9') return false;
  // For "GFX_x:4" this looks up "GFX_x"; the frame number is not compared with anything.
  return sprites.contains(name.substr(0, colon));
}

// Despite the name, a bare prefix is not enough: the key must go on with "_" right after `name`.
bool any_key_with_prefix(const KindMap<SpriteRecord>& sprites, std::string_view name) {
  return has_sprite_named(sprites, name);
}

RuleInterest CountryMetadataSpriteRule::interest(const RuleContext&) const {
  static constexpr std::string_view kMetadataSpriteKeys[] = {"career_profile_background", "playthrough_stats_background"};
  return RuleInterest::on_keys(kMetadataSpriteKeys);
}

void CountryMetadataSpriteRule::check_node(const AstStatement& node, const RuleContext& context, const ScopeStack&,
                                           bool, std::vector<Diagnostic>& diagnostics) {
  const std::string_view key = rule_key(context, node);
  if (!equals_ignore_ascii_case(key, "career_profile_background") &&
      !equals_ignore_ascii_case(key, "playthrough_stats_background"))
    return;
  const auto value = value_text(node.value, context.text);
  // Only values starting with exactly "GFX_" are judged; other text passes silently.
  if (!value || !value->starts_with("GFX_")) return;
  if (is_known_sprite(context.sprites, *value)) return;
  report(diagnostics, context, node.value_range, DiagnosticCode::QMK4002, "Unknown country metadata sprite '" + std::string(*value) +
           "' \xE2\x80\x94 not found in any .gfx sprite definition");
}

RuleInterest IdeaSpriteRule::interest(const RuleContext&) const {
  static constexpr std::string_view kIdeaSpriteKeys[] = {"picture", "icon", "sprite", "sprite_name"};
  return RuleInterest::on_keys(kIdeaSpriteKeys);
}

void IdeaSpriteRule::check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack, bool,
                                std::vector<Diagnostic>& diagnostics) {
  const std::string_view key = rule_key(context, node);
  const bool is_picture = equals_ignore_ascii_case(key, "picture");
  if (!is_picture && !equals_ignore_ascii_case(key, "icon") && !equals_ignore_ascii_case(key, "sprite") &&
      !equals_ignore_ascii_case(key, "sprite_name"))
    return;
  const auto value = value_text(node.value, context.text);
  if (!value) return;
  const bool idea_picture = is_picture && current_scope(stack) == Scope::Idea;
  std::string resolved(*value);
  // In an idea, "foo" becomes "GFX_idea_foo" while "GFX_idea_foo" stays as it is. "idea_foo"
  // becomes "GFX_idea_idea_foo", which is why the shorter form is tried further down.
  if (idea_picture && !value->starts_with("GFX_idea_")) resolved = "GFX_idea_" + resolved;
  if (is_known_sprite(context.sprites, resolved)) return;
  // Accepts a picture of which only suffixed variants exist, such as "GFX_idea_foo_1" for "foo".
  // This walks the index, so it comes after the direct lookup.
  if (idea_picture && has_sprite_named(context.sprites, resolved)) return;
  // An idea picture may also name its sprite without the first "GFX_".
  if (idea_picture && value->starts_with("idea_") && is_known_sprite(context.sprites, "GFX_" + std::string(*value)))
    return;
  // An idea's picture has the prefix by now, so this only silences other values, such as icon =
  // foo.
  if (!std::string_view(resolved).starts_with("GFX_")) return;
  report(diagnostics, context, node.value_range, DiagnosticCode::QMK002, "Unknown sprite/GFX: '" + resolved + "' (resolved from '" + std::string(*value) + "')");
}

std::unique_ptr<StatelessRule> make_country_metadata_sprite_rule(const RuleSetup&) {
  return std::make_unique<CountryMetadataSpriteRule>();
}

std::unique_ptr<StatelessRule> make_idea_sprite_rule(const RuleSetup&) { return std::make_unique<IdeaSpriteRule>(); }

}  // namespace qmk
