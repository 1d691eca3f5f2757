#include <absl/container/flat_hash_set.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "extract/extractor_kernel.h"
#include "index/call_blocks.h"
#include "index/symbol_index.h"
#include "parser/parser.h"
#include "support/game_scan.h"
#include "utils/ascii_case.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

const fs::path kGame = fs::path(QMK_REFERENCE_DIR) / "game";

const char* kind_name(CallBlock kind) {
  switch (kind) {
    case CallBlock::Effects: return "effect";
    case CallBlock::Triggers: return "trigger";
    case CallBlock::Data: return "data";
    case CallBlock::Unknown: return "unknown";
  }
  return "";
}

// Calls the game writes in a block of the other family's kind, each a fault
// of the game's own script (the game ignores the call there), by file and
// called name.
const std::map<std::pair<std::string, std::string>, std::string> kGameFaults = {};

struct Call {
  std::string where;  // file:line name
  std::string path;   // the enclosing keys
};

struct Survey {
  // By family (0 effects, 1 triggers) and block kind.
  std::map<CallBlock, std::size_t> counts[2];
  std::vector<Call> unknown[2];
  std::vector<Call> suspects[2];
  // Abilities: keys spelled like an ability, by whether they define it.
  std::size_t ability_definitions = 0, ability_other_keys = 0, ability_values = 0;
  std::map<std::string, std::size_t> ability_keys_under;  // the enclosing key of a non-definition key
};

struct Names {
  absl::flat_hash_set<std::string> effects, triggers, abilities;
};

std::string joined(const std::vector<std::string_view>& keys) {
  std::string out;
  for (std::string_view key : keys) out += (out.empty() ? "" : "/") + std::string(key);
  return out;
}

void walk(const NodeList& items, const ParsedFile& file, const std::string& relative, const Names& names,
          CallBlockWalk& blocks, std::vector<std::string_view>& keys, Survey& survey) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    const std::string_view key = key_text(*s, file.text_view());
    const std::string name(key);
    const CallBlock kind = blocks.current();
    if (const AstBool* yes = s->value.boolean(); yes && yes->value) {
      const bool family[2] = {names.effects.contains(name), names.triggers.contains(name)};
      for (int f = 0; f < 2; ++f) {
        if (!family[f]) continue;
        ++survey.counts[f][kind];
        const Call call{relative + ":" + std::to_string(s->key_range().start_line + 1) + " " + name, joined(keys)};
        if (kind == CallBlock::Unknown) survey.unknown[f].push_back(call);
        // A call of one family in the other's block, or in data: the other family would not take it.
        const bool other = f == 0 ? !calls_effects(kind) : !calls_triggers(kind);
        if (other && !family[1 - f] && !kGameFaults.contains({relative, name})) survey.suspects[f].push_back(call);
      }
    }
    if (names.abilities.contains(name)) {
      if (!keys.empty() && ascii_lower(keys.back()) == "ability") {
        ++survey.ability_definitions;
      } else {
        ++survey.ability_other_keys;
        ++survey.ability_keys_under[keys.empty() ? "" : ascii_lower(keys.back())];
      }
    }
    if (const auto value = value_text(s->value, file.text_view()); value && names.abilities.contains(std::string(*value)))
      ++survey.ability_values;
    if (const NodeList* block = s->value.children()) {
      blocks.enter(key);
      keys.push_back(key);
      walk(*block, file, relative, names, blocks, keys, survey);
      keys.pop_back();
      blocks.leave();
    }
  }
}

void print_calls(const char* what, const std::vector<Call>& calls) {
  // By the enclosing keys, with one place each.
  std::map<std::string, std::pair<std::size_t, std::string>> by_path;
  for (const Call& call : calls) {
    auto& [n, example] = by_path[call.path];
    if (n++ == 0) example = call.where;
  }
  for (const auto& [path, seen] : by_path)
    std::cout << "  " << what << " " << seen.first << " under \"" << path << "\", e.g. " << seen.second << "\n";
}

// Every call `X = yes` of a scripted effect or trigger the game defines, in
// the script files the scan reads, counted by the kind of its block; the
// calls of one family in a block of the other's kind or in data are
// suspects of the classification and fail the test unless listed as the
// game's own faults. Also the uses of the leader abilities' names by key.
TEST(CallBlocksGame, EveryScriptedCallOfTheGameStandsInABlockOfItsKind) {
  if (!fs::exists(kGame / "common")) GTEST_SKIP() << "no game files";
  SymbolIndex index;
  scan_game(index, kGame);
  Names names;
  for (std::string& name : names_of(index.scripted_effects)) names.effects.insert(std::move(name));
  for (std::string& name : names_of(index.scripted_triggers)) names.triggers.insert(std::move(name));
  for (std::string& name : names_of(index.leader_abilities)) names.abilities.insert(std::move(name));
  ASSERT_FALSE(names.effects.empty());
  ASSERT_FALSE(names.triggers.empty());
  const std::vector<std::string> scripts = script_files_of(index);
  Survey survey;
  for_each_parsed_script(scripts, kGame, [&](const std::string& relative, const ParsedFile& parse) {
    CallBlockWalk blocks(relative);
    std::vector<std::string_view> keys;
    walk(parse.items, parse, relative, names, blocks, keys, survey);
  });
  const char* families[2] = {"scripted effects", "scripted triggers"};
  for (int f = 0; f < 2; ++f) {
    std::cout << families[f] << " called by \"= yes\":";
    for (const CallBlock kind : {CallBlock::Effects, CallBlock::Triggers, CallBlock::Data, CallBlock::Unknown})
      std::cout << " " << kind_name(kind) << " " << survey.counts[f][kind];
    std::cout << "\n";
    print_calls("unknown", survey.unknown[f]);
    print_calls("suspect", survey.suspects[f]);
    EXPECT_TRUE(survey.suspects[f].empty()) << families[f] << " called where the other family is";
  }
  std::cout << "leader abilities " << names.abilities.size() << ": definitions " << survey.ability_definitions
            << ", other keys " << survey.ability_other_keys << ", values " << survey.ability_values << "\n";
  for (const auto& [under, n] : survey.ability_keys_under) std::cout << "  key under \"" << under << "\" " << n << "\n";
}

}  // namespace
}  // namespace qmk
