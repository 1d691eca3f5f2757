#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "rules/rule.h"

namespace qmk {

// Country metadata backgrounds must name a defined sprite (QMK4002).
class CountryMetadataSpriteRule final : public StatelessRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack, bool pushed_frame,
                  std::vector<Diagnostic>& diagnostics) override;
};

// Icons, sprites and pictures must name a defined sprite; an idea's picture
// may leave out the "GFX_idea_" prefix (QMK002).
class IdeaSpriteRule final : public StatelessRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack, bool pushed_frame,
                  std::vector<Diagnostic>& diagnostics) override;
};

// Whether `name` is a defined sprite, or one frame of one: "GFX_x:4" is
// frame 4 of the sprite GFX_x.
bool is_known_sprite(const KindMap<SpriteRecord>& sprites, std::string_view name);

// True when some sprite name is `name` followed by "_" and more.
bool has_sprite_named(const KindMap<SpriteRecord>& sprites, std::string_view name);
bool any_key_with_prefix(const KindMap<SpriteRecord>& sprites, std::string_view name);

std::unique_ptr<StatelessRule> make_country_metadata_sprite_rule(const RuleSetup& setup);
std::unique_ptr<StatelessRule> make_idea_sprite_rule(const RuleSetup& setup);

}  // namespace qmk
