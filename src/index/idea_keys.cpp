/*
 * Answers two membership questions about idea keys by linear search through small fixed lists.
 */
#include "index/idea_keys.h"

#include <algorithm>
#include <array>

#include "utils/lower_key.h"

namespace qmk {
namespace {

// Entries must be lower case, since the key is lowered before the search. The array size must
// match the list too: a spare slot would be an empty view and match an empty key.
constexpr std::array<std::string_view, 29> kIdeaKeys = {
    "ideas",         "hidden_ideas",      "designer",  "law",          "use_list_view",
    "slot_ledgers",  "slot",              "character_slot", "picture", "targeted_modifier",
    "research_bonus", "equipment_bonus",  "rule",      "traits",       "on_add",
    "on_remove",     "cancel",            "allowed",   "available",    "allowed_civil_war",
    "do_effect",     "visible",           "allowed_to_remove", "removal_cost", "cost",
    "level",         "ledger",            "hidden",    "politics_tab",
};

}  // namespace

bool is_idea_key(std::string_view key) {
  // The longest entries have 17 characters, so this bound skips lowering long keys without losing
  // a match.
  if (key.size() > 32) return false;
  const LowerKey lower(key);
  return std::find(kIdeaKeys.begin(), kIdeaKeys.end(), lower.view()) != kIdeaKeys.end();
}

bool is_idea_script_block(std::string_view key) {
  static constexpr std::array<std::string_view, 9> kScriptBlocks = {
      "allowed", "allowed_civil_war", "allowed_to_remove", "available", "visible",
      "cancel",  "do_effect",         "on_add",            "on_remove",
  };
  return std::find(kScriptBlocks.begin(), kScriptBlocks.end(), key) != kScriptBlocks.end();
}

}  // namespace qmk
