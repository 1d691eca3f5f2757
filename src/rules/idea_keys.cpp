/*
 * Tests a key against a fixed list of structural idea words by lower-casing it and searching the
 * list in order.
 */
#include "rules/idea_keys.h"

#include <algorithm>
#include <array>

#include "utils/ascii_case.h"

namespace qmk {
namespace {

// Entries must be lower case to match, and the size must equal their number: a spare slot would be
// an empty string and match an empty key.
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
  // The longest entry has 17 characters, so this bound rejects no real match.
  if (key.size() > 32) return false;
  const std::string lower = ascii_lower(key);
  return std::find(kIdeaKeys.begin(), kIdeaKeys.end(), lower) != kIdeaKeys.end();
}

}  // namespace qmk
