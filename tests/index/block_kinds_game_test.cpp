#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <iostream>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "data/hoi4_data.h"
#include "extract/extractor_kernel.h"
#include "index/call_blocks.h"
#include "index/definition_scopes.h"
#include "index/symbol_index.h"
#include "parser/parser.h"
#include "support/game_scan.h"
#include "utils/ascii_case.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

const fs::path kGame = fs::path(QMK_REFERENCE_DIR) / "game";

// A key spelled like an effect or a trigger of the database that the game
// reads as something else: an entry's own argument, or a field of a
// definition. `block` names the blocks it stands in by their last keys (the
// patterns of `definition_pattern_matches`); with `file`, by the whole key
// path from the top of the files whose path holds `file` ("" for the top).
struct Argument {
  std::string_view block;
  std::string_view key;
  std::string_view reason;
  std::string_view file = {};
};

constexpr Argument kArguments[] = {
    // Entries' arguments.
    {"focus_progress", "focus", "the focus whose progress it tests"},
    {"country_event|news_event", "random", "the random part of the event's delay"},
    {"set_capital|give_resource_rights|damage_units|add_resource|delete_unit|complete_special_project|launch_nuke",
     "state", "the state it acts on"},
    {"start_border_war/attacker|defender", "state", "the state a side fights from"},
    {"add_named_threat", "threat", "the threat added"},
    {"add_corps_commander_role|add_field_marshal_role|add_naval_commander_role|create_corps_commander|"
     "create_field_marshal|create_navy_leader",
     "skill", "the leader's skill"},
    {"create_dynamic_country", "original_tag", "the tag the new country takes after"},
    {"white_peace|start_peace_conference|add_operation_token|remove_operation_token", "tag", "the other country"},
    {"add_mines", "region", "the strategic region mined"},
    {"transfer_navy", "is_government_in_exile", "whether the fleet goes into exile"},
    {"transfer_units_fraction", "stockpile_ratio", "the share of stockpiled equipment transferred"},
    {"add_ace|ace", "is_female", "the ace's sex"},
    {"corps_commander|field_marshal|navy_leader", "skill", "the leader's skill"},
    {"division", "division_template", "the division's template"},
    {"tooltip", "focus", "an argument of the tooltip's text"},
    {"check_variable", "random", "the game's random number, read as a variable"},
    {"ai_strategy", "area|tag|state|seller", "what the AI strategy is about"},
    {"targeted_modifier", "tag", "the country its modifiers target"},
    {"target_type", "state", "a raid's target kind, with its tests"},
    // Stats and research categories.
    {"equipments/*", "hardness", "a stat of the equipment"},
    {"equipment_bonus|for_each|add_stats|multiply_stats|same_as_mio|battalion_mult", "armor|hardness",
     "a stat of equipment or units, or the armour category of equipment"},
    {"equipment_bonus/*", "hardness", "a stat of the equipment"},
    {"technologies/*/*", "hardness", "a stat of the unit"},
    {"default", "hardness", "an AI's weight of a stat", "common/military_industrial_organization/"},
    {"research|research_bonus|ai_research_weights", "armor", "the armour research category"},
    // Definitions' fields.
    {"leader_traits/*", "random", "whether a leader gets the trait at random"},
    {"leader_traits/*", "command_power", "the command power the trait gives"},
    {"leader_traits/*", "gain_xp", "the trait's test for experience"},
    {"leader_traits/*", "custom_effect_tooltip", "the text of the trait's effect"},
    {"autonomy_state", "is_puppet", "whether the level makes a puppet"},
    {"wargoal_types/*", "threat", "the threat the war goal generates"},
    {"wargoal_types/*", "puppet", "the war goal's test for puppeting"},
    {"profile_pictures|profile_backgrounds/*", "tag", "the country the picture belongs to"},
    {"types/*", "command_power", "a raid's command power cost", "common/raids/"},
    {"types/*/success_factors/success", "resistance", "a factor of a raid's success", "common/raids/"},
    {"*", "network_strength", "the network an operation needs", "common/operations/"},
    {"*", "add_trait|remove_trait", "a trait of the organisation's tree", "common/military_industrial_organization/"},
    {"*", "sound_effect", "the law's sound", "common/occupation_laws/"},
    {"*", "is_attacker|phase", "a tactic's side and the phase it starts", "common/combat_tactics.txt"},
    {"settings", "temperature", "the weather's temperatures", "common/weather.txt"},
    {"settings/*", "temperature", "the weather's temperatures", "common/weather.txt"},
    {"", "state", "the state's definition", "history/states/"},
    {"state", "impassable", "whether the state can be crossed", "history/states/"},
};

// Whether the key `key` in the block at `keys` of the file at `relative` is
// one of `kArguments`.
bool is_argument(const std::string& relative, const std::vector<std::string_view>& keys, std::string_view key) {
  return std::any_of(std::begin(kArguments), std::end(kArguments), [&](const Argument& a) {
    if (!definition_pattern_matches(a.key, std::span(&key, 1))) return false;
    if (!a.file.empty())
      return relative.find(a.file) != std::string::npos &&
             (a.block.empty() ? keys.empty() : definition_pattern_matches(a.block, keys));
    const std::size_t n = std::count(a.block.begin(), a.block.end(), '/') + 1;
    return keys.size() >= n && definition_pattern_matches(a.block, std::span(keys).last(n));
  });
}

std::size_t index_of(CallBlock kind) { return static_cast<std::size_t>(kind); }

// What a database key says of the block it stands in.
enum class Witness { None, Effect, Trigger };

// A key the database lists as a modifier too stands in blocks of modifiers.
Witness witness_of(const AllDataV2& data, std::string_view lower) {
  const absl::string_view key(lower.data(), lower.size());
  const bool effect = data.effects.contains(key);
  const bool trigger = data.triggers.contains(key);
  if (effect == trigger || data.modifiers.contains(key)) return Witness::None;
  return effect ? Witness::Effect : Witness::Trigger;
}

struct Counts {
  std::array<std::size_t, 4> blocks{};
  std::array<std::size_t, 4> effects{};   // effect-only entries by the kind of their block
  std::array<std::size_t, 4> triggers{};  // trigger-only entries by the kind of their block
  std::size_t arguments = 0;
  std::size_t violations = 0;
};

struct Violation {
  std::size_t count = 0;
  std::string example;
};

struct Survey {
  std::map<std::string, Counts> by_folder;
  // By folder, the block's key path and the entry.
  std::map<std::string, Violation> violations;
};

// The folder a file is counted under: its first two folders below the root.
std::string folder_of(const std::string& relative) {
  const std::size_t first = relative.find('/');
  if (first == std::string::npos) return "";
  const std::size_t second = relative.find('/', first + 1);
  return relative.substr(0, second == std::string::npos ? first : second);
}

std::string joined(const std::vector<std::string_view>& keys) {
  std::string out;
  for (std::string_view key : keys) out += (out.empty() ? "" : "/") + ascii_lower(key);
  return out;
}

struct FileWalk {
  const AllDataV2& data;
  const ParsedFile& file;
  const std::string& relative;
  Counts& counts;
  Survey& survey;
  CallBlockWalk blocks;
  std::vector<std::string_view> keys;

  void walk(const NodeList& items) {
    const CallBlock kind = blocks.current();
    ++counts.blocks[index_of(kind)];
    for (const AstNode& item : items) {
      const auto* s = item.statement();
      if (!s) continue;
      const std::string_view key = key_text(*s, file.text_view());
      const std::string lower = ascii_lower(key);
      if (is_argument(relative, keys, lower)) {
        ++counts.arguments;
      } else if (const Witness witness = witness_of(data, lower); witness != Witness::None) {
        const bool effect = witness == Witness::Effect;
        ++(effect ? counts.effects : counts.triggers)[index_of(kind)];
        if (effect ? !calls_effects(kind) : !calls_triggers(kind)) {
          ++counts.violations;
          Violation& v = survey.violations[folder_of(relative) + " " + (effect ? "effect " : "trigger ") + lower +
                                           " in " + call_block_name(kind) + " " + joined(keys)];
          if (v.count++ == 0)
            v.example = relative + ":" + std::to_string(s->key_range().start_line + 1);
        }
      }
      if (const NodeList* block = s->value.children()) {
        blocks.enter(key);
        keys.push_back(key);
        walk(*block);
        keys.pop_back();
        blocks.leave();
      }
    }
  }
};

void print_kinds(const char* what, const std::array<std::size_t, 4>& counts) {
  std::cout << " " << what;
  for (std::size_t n : counts) std::cout << " " << n;
}

// Every script file the scan reads, walked with the kinds of its blocks:
// each key that the database knows as an effect and not a trigger stands in
// a block of effects or of unknown kind, each trigger-only key in one of
// triggers or unknown kind; the arguments and fields spelled like them are
// named above, and a key the database lists as a modifier too witnesses
// nothing.
// Printed by folder: the blocks, the effect-only and the trigger-only
// entries, each by the kind of their block (effects, triggers, data,
// unknown), the arguments passed and the entries in a block of another kind.
TEST(BlockKindsGame, EveryEntryOfTheGameStandsInABlockOfItsKind) {
  if (!fs::exists(kGame / "common")) GTEST_SKIP() << "no game files";
  SymbolIndex index;
  scan_game(index, kGame);
  const std::vector<std::string> scripts = script_files_of(index);
  ASSERT_FALSE(scripts.empty());
  const AllDataV2& data = *GAME_DATA;
  Survey survey;
  for_each_parsed_script(scripts, kGame, [&](const std::string& relative, const ParsedFile& parse) {
    FileWalk walk{data,   parse, relative, survey.by_folder[folder_of(relative)],
                  survey, CallBlockWalk(relative, data), {}};
    walk.walk(parse.items);
  });
  Counts total;
  std::cout << "folder: blocks E T D U; effects in E T D U; triggers in E T D U; arguments; violations\n";
  for (const auto& [folder, c] : survey.by_folder) {
    std::cout << folder << ":";
    print_kinds("blocks", c.blocks);
    print_kinds("; effects", c.effects);
    print_kinds("; triggers", c.triggers);
    std::cout << "; arguments " << c.arguments << "; violations " << c.violations << "\n";
    for (std::size_t i = 0; i < 4; ++i) {
      total.blocks[i] += c.blocks[i];
      total.effects[i] += c.effects[i];
      total.triggers[i] += c.triggers[i];
    }
    total.arguments += c.arguments;
    total.violations += c.violations;
  }
  std::cout << "all:";
  print_kinds("blocks", total.blocks);
  print_kinds("; effects", total.effects);
  print_kinds("; triggers", total.triggers);
  std::cout << "; arguments " << total.arguments << "; violations " << total.violations << "\n";
  for (const auto& [what, v] : survey.violations)
    std::cout << "  violation " << what << ": " << v.count << ", e.g. " << v.example << "\n";
  EXPECT_EQ(total.violations, 0u);
}

}  // namespace
}  // namespace qmk
