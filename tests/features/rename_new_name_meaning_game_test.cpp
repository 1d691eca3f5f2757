#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data/game_lookups.h"
#include "features/rename/new_name_meaning.h"
#include "index/symbol_index.h"
#include "rules/events.h"
#include "support/game_scan.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;
using C = RenameCategory;

const fs::path kGame = fs::path(QMK_REFERENCE_DIR) / "game";

const char* meaning_name(NewNameMeaning meaning) {
  switch (meaning) {
    case NewNameMeaning::BuiltinEffect: return "built-in effect";
    case NewNameMeaning::BuiltinTrigger: return "built-in trigger";
    case NewNameMeaning::Iterator: return "iterator";
    case NewNameMeaning::Scope: return "scope";
    case NewNameMeaning::BlockWord: return "block word";
    case NewNameMeaning::CountryTag: return "country tag";
    case NewNameMeaning::SeveralNames: return "more than one name";
    case NewNameMeaning::NotEventId: return "no event id";
    case NewNameMeaning::NamespaceUndeclared: return "undeclared namespace";
    case NewNameMeaning::SuffixNotInteger: return "suffix not an integer";
    case NewNameMeaning::ScriptedEffect: return "scripted effect";
    case NewNameMeaning::ScriptedTrigger: return "scripted trigger";
  }
  return "";
}

// The game's events whose suffix is no integer: the event checks warn on
// them too (each reads as event 0), and a rename onto them is refused.
const std::set<std::string, std::less<>> kSuffixNotInteger = {
    "BBA_italy_missiolinis.02_north", "BBA_italy_missiolinis.03_north", "BBA_italy_missiolinis.04_south",
    "BBA_italy_missiolinis.05_south"};

// The refusal of a new name the game reads otherwise removes no name the
// game itself gives a scripted effect, a scripted trigger, a character or an
// event: each is free as a new name of its own family. The survey prints how
// many of the database's words, the game's tags and the game's scripted
// effects and triggers each family read where effects are refuses, by meaning.
TEST(RenameNewNameMeaningGame, NoNameTheGameDefinesIsReadOtherwise) {
  if (!fs::exists(kGame / "common")) GTEST_SKIP() << "no game files";
  SymbolIndex index;
  scan_game(index, kGame);

  const struct {
    const char* what;
    C category;
    std::vector<std::string> names;
  } families[] = {
      {"scripted effects", C::ScriptedEffects, names_of(index.scripted_effects)},
      {"scripted triggers", C::ScriptedTriggers, names_of(index.scripted_triggers)},
      {"events", C::Events, names_of(index.events)},
      {"characters", C::Characters, names_of(index.characters)},
  };
  const AllDataV2& data = *GAME_DATA;
  for (const auto& family : families) {
    ASSERT_GT(family.names.size(), 10u) << family.what;
    for (const std::string& name : family.names)
      if (const auto meaning = new_name_meaning(data, index, family.category, name);
          meaning && !(meaning == NewNameMeaning::SuffixNotInteger && kSuffixNotInteger.contains(name)))
        ADD_FAILURE() << "the game's " << family.what << " \"" << name << "\" read as a " << meaning_name(*meaning);
  }

  // The shape test of a scripted name removes none the game or the database
  // gives: none holds a character that splits a key.
  const auto splits = [](std::string_view name) {
    return name.find_first_of(".:@$|[]^ \t\r\n") != std::string_view::npos;
  };
  for (const auto& family : families) {
    if (family.category == C::Events) continue;
    const auto held = std::count_if(family.names.begin(), family.names.end(), splits);
    std::cout << "the game's " << family.what << ": " << family.names.size() << ", holding a key's separator: "
              << held << '\n';
    EXPECT_EQ(held, 0) << family.what;
  }
  for (const auto& [what, map] : {std::pair("effects", &data.effects), std::pair("triggers", &data.triggers)}) {
    std::size_t held = 0;
    for (const auto& [name, entity] : *map) held += splits(name) ? 1 : 0;
    std::cout << "the database's " << what << ": " << map->size() << ", holding a key's separator: " << held << '\n';
    EXPECT_EQ(held, 0u) << what;
  }

  // Compared as the duplicate check compares them, the game's event ids
  // stay apart: no two of its ids name one event.
  std::map<std::string, std::vector<std::string>> by_key;
  for (const std::string& id : families[2].names) by_key[event_id_key(id)].push_back(id);
  std::size_t merged = 0;
  for (const auto& [key, ids] : by_key)
    if (ids.size() > 1) {
      ++merged;
      ADD_FAILURE() << "the game's events " << ids.front() << " and " << ids.back() << " are one id";
    }
  std::cout << "the game's events: " << families[2].names.size() << " ids, " << by_key.size() << " keys, " << merged
            << " shared\n";

  // The survey: database words, game tags and the game's scripted effects
  // and triggers that each family read where effects are refuses.
  std::set<std::string> words;
  for (const EntityMap* map : {&data.effects, &data.triggers})
    for (const auto& [name, entity] : *map) words.emplace(name);
  for (const std::string& tag : names_of(index.country_tags)) words.insert(tag);
  for (const auto& family : families)
    if (family.category != C::Events && family.category != C::Characters)
      words.insert(family.names.begin(), family.names.end());
  for (const auto& family : families) {
    if (!read_where_effects_are(family.category)) continue;
    std::map<std::string, int> counts;
    int total = 0;
    for (const std::string& word : words)
      if (const auto meaning = new_name_meaning(data, index, family.category, word)) {
        ++counts[meaning_name(*meaning)];
        ++total;
      }
    std::cout << family.what << " refuse " << total << " of " << words.size() << ":";
    for (const auto& [meaning, count] : counts) std::cout << ' ' << meaning << ' ' << count << ';';
    std::cout << '\n';
  }
}

}  // namespace
}  // namespace qmk
