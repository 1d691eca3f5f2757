#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "rules/rule.h"

namespace qmk {

// Tags the game reserves for other words.
enum class ReservedTag { NotAnd, Tag, Oob, Log, Num, Red };

// The reserved tag that `text` (exactly 3 bytes, already upper-cased) is.
std::optional<ReservedTag> reserved_tag_kind(std::string_view text);

// The QMK4005 message of a reserved tag.
std::string_view reserved_tag_message(ReservedTag tag);

// Exactly 3 bytes: an ASCII capital, then two ASCII letters or digits.
bool has_tag_shape(std::string_view text);

// Unknown country-tag references (QMK002), reserved tags in country-tag
// files and country-history file names (QMK4005), and too few dynamic tags
// (QMK5001, QMK5002).
class CountryTagRule final : public StatelessRule {
 public:
  RuleInterest interest(const RuleContext& context) const override;
  void check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack, bool pushed_frame,
                  std::vector<Diagnostic>& diagnostics) override;
  void check_document(const NodeList& items, const RuleContext& context,
                      std::vector<Diagnostic>& diagnostics) override;

 private:
  std::optional<bool> country_tag_file_;  // in common/country_tags, any case; worked out once
};

std::unique_ptr<StatelessRule> make_country_tag_rule(const RuleSetup& setup);

}  // namespace qmk
