#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rules/rule.h"

namespace qmk {

inline constexpr std::int32_t MAX_SKILL_LEVEL = 9;
inline constexpr std::int32_t SKILL_BONUS_CAP = 10;

// The role a key opens ("navy_leader", "field_marshal", "corps_commander",
// "operative"), compared ASCII-lower-cased; empty for other keys.
std::string_view character_role(std::string_view key);

// Skill values of the leader roles of a character (QMK1004, QMK1006, QMK1007).
class CharacterSkillRule final : public StatefulRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void enter_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                  std::vector<Diagnostic>& diagnostics) override;
  void exit_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                 std::vector<Diagnostic>& diagnostics) override;

 private:
  std::vector<std::string_view> roles_;
};

struct AbilityRecord {
  std::string name;
  LineColRange range;
  bool has_name = false;
  bool has_desc = false;
  bool has_cost = false;
  bool has_duration = false;
  bool has_type = false;
  bool has_ai_will_do = false;
};

// The fields and localisation keys of the abilities of an "ability" block
// (QMK3002, QMK3003, QMK3004).
class AbilityRule final : public StatefulRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void enter_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                  std::vector<Diagnostic>& diagnostics) override;
  void exit_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack,
                 std::vector<Diagnostic>& diagnostics) override;

 private:
  std::vector<AbilityRecord> open_;
  EmptyOnce no_localisation_keys_;
  std::uint32_t depth_ = 0;
  bool inside_ability_block_ = false;
};

// has_ability, add_ability and remove_ability must name a defined ability (QMK002).
class AbilityReferenceRule final : public StatelessRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack, bool pushed_frame,
                  std::vector<Diagnostic>& diagnostics) override;
};

std::unique_ptr<StatefulRule> make_character_skill_rule(const RuleSetup& setup);
std::unique_ptr<StatefulRule> make_ability_rule(const RuleSetup& setup);
std::unique_ptr<StatelessRule> make_ability_reference_rule(const RuleSetup& setup);

}  // namespace qmk
