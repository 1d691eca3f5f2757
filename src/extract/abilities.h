#pragma once

#include <array>
#include <functional>
#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Receives a leader ability's definition: its statement and its name.
using AbilityDefinitionVisitor = std::function<void(const AstNode::Statement& definition, std::string_view name)>;

// The ability definitions of a file, in file order: every statement of an
// `ability` block, found at any depth below plain blocks.
void for_each_ability_definition(Items items, std::string_view text, const AbilityDefinitionVisitor& visit);

// Leader abilities: every statement of an `ability` block, found at any depth
// below plain blocks, under its key.
void extract_abilities(Items items, std::string_view text, std::string_view path,
                       ExtractorOutput<LeaderAbilityRecord>& out);

// The army-leader abilities the game knows when no file defines any.
inline constexpr std::array<std::string_view, 10> BUILTIN_ABILITIES = {
    "force_attack",    "last_stand",     "staff_office_plan",  "siege_artillery",   "glider_planes",
    "faster_naval_invasion_planning",    "probing_attack",     "makeshift_bridges", "extra_suplies",
    "requisition_winter_gear"};

// A built-in ability: type "army_leader", no file, a zero range.
LeaderAbilityRecord builtin_ability(std::string_view name);

// Adds the built-in abilities when `out` holds no ability at all.
void add_builtin_abilities_if_empty(ExtractorOutput<LeaderAbilityRecord>& out);

}  // namespace qmk
