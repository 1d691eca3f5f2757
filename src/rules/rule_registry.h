#pragma once

#include <span>
#include <string_view>

#include "rules/rule.h"

namespace qmk {

// One place in the fixed calling order of the engine. A slot whose factory
// is null has no rule yet and is left out of the run.
struct StatefulRuleSlot {
  std::string_view name;
  StatefulRuleFactory make;
};

struct StatelessRuleSlot {
  std::string_view name;
  StatelessRuleFactory make;
};

// The ten stateful slots, in calling order.
std::span<const StatefulRuleSlot> stateful_rule_slots();

// The eighteen stateless slots, in calling order (check_document and check_node alike).
std::span<const StatelessRuleSlot> stateless_rule_slots();

}  // namespace qmk
