#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Lower-cased keys whose block is read again as a list of categories.
inline constexpr std::array<std::string_view, 7> DECISION_CONTAINER_KEYS{
    "idea", "focus", "news_event", "state_event", "country_event", "unit_leader_event", "operative_leader_event"};

// Lower-cased keys of a category block that never name a decision.
inline constexpr std::array<std::string_view, 15> DECISION_PROPERTY_KEYS{
    "allowed",        "visible",          "targets",           "modifier",
    "available",      "ai_will_do",       "activation",        "on_map_area",
    "target_array",   "target_trigger",   "cancel_trigger",    "highlight_states",
    "targeted_modifier", "target_root_trigger", "cancel_if_not_visible"};

// One record per decision: a block-valued statement inside a category block
// whose key is not a category property. Files of the category folder are no
// decision files (see is_decision_category_file).
void extract_decisions(Items items, std::string_view text, std::string_view path,
                       ExtractorOutput<DecisionRecord>& out);

// The categories a category file declares: the keys of its top-level
// statements with a plain block value, each once, in file order.
std::vector<std::string> extract_decision_categories(Items items, std::string_view text);

// Whether a path relative to its scan root lies in common/decisions/categories
// (whole components, letter case counts). Such files declare categories and
// are not read for decisions.
bool is_decision_category_file(std::string_view relative_path);

}  // namespace qmk
