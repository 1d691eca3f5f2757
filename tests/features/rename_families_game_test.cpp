#include <absl/container/flat_hash_set.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <atomic>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "extract/extractor_kernel.h"
#include "features/rename/name_in_bytes.h"
#include "features/rename/reference_rules.h"
#include "features/rename/new_name_meaning.h"
#include "features/rename/workspace_rename.h"
#include "index/call_blocks.h"
#include "index/symbol_index.h"
#include "parser/grammar.h"
#include "parser/parser.h"
#include "utils/ascii_case.h"
#include "utils/file_text.h"
#include "utils/line_index.h"
#include "support/game_scan.h"
#include "support/game_survey.h"
#include "utils/text_lines.h"
#include "utils/unicode.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;
using C = RenameCategory;

const fs::path kGame = fs::path(QMK_REFERENCE_DIR) / "game";

// Where a word stands in a script file.
enum class Place { Key, Value, Quoted, Entry };

const char* place_name(Place place) {
  switch (place) {
    case Place::Key: return "key inside";
    case Place::Value: return "value of";
    case Place::Quoted: return "quoted value of";
    case Place::Entry: return "entry of";
  }
  return "";
}

using Exceptions = std::map<std::pair<Place, std::string>, std::string, std::less<>>;

// Reasons shared by several families.
constexpr const char* kFocus = "a national focus of the same name";
constexpr const char* kLocKey = "a localisation key of the same name";
constexpr const char* kFlag = "a flag of the same name";
constexpr const char* kAdvisorIdea = "an idea of the same name (an advisor's idea shares its character's id)";
constexpr const char* kCharacter = "a character of the same name";
constexpr const char* kDecision = "a decision of the same name";
constexpr const char* kUnitAttribute = "a sub-unit's attribute of the same name";

// Places (and the key, lower case, they stand under) where the game writes
// a word that shares a name of the family but names something else, so a
// rename of the name leaves it.
const Exceptions kNotACharacter = {
    {{Place::Value, "idea_token"}, "an advisor role's token, a name of its own"},
    {{Place::Value, "token_base"}, "the base of the token a generated character gets"},
    {{Place::Value, "name"}, kLocKey},
    {{Place::Quoted, "name"}, kLocKey},
    {{Place::Value, "localization_key"}, kLocKey},
    {{Place::Value, "custom_effect_tooltip"}, kLocKey},
    {{Place::Entry, "traits"}, "a trait of the same name"},
    {{Place::Value, "set_character_name"}, kLocKey},
    {{Place::Value, "originator_name"}, kLocKey},
    {{Place::Value, "has_idea"}, kAdvisorIdea},
    {{Place::Value, "add_ideas"}, kAdvisorIdea},
    {{Place::Value, "remove_ideas"}, kAdvisorIdea},
    {{Place::Value, "add_idea"}, kAdvisorIdea},
    {{Place::Value, "show_ideas_tooltip"}, kAdvisorIdea},
    {{Place::Entry, "add_ideas"}, kAdvisorIdea},
    {{Place::Entry, "remove_ideas"}, kAdvisorIdea},
    {{Place::Entry, "ideas"}, kAdvisorIdea},
    // An AI plan's idea weight names an advisor's idea token, and a key of a
    // file of ideas an idea's definition.
    {{Place::Key, "ideas"}, kAdvisorIdea},
    {{Place::Key, "country"}, "an idea's definition of the same name"},
    {{Place::Value, "picture"}, "an idea's picture"},
    {{Place::Value, "id"}, kFocus},
    {{Place::Value, "focus"}, kFocus},
    {{Place::Value, "has_completed_focus"}, kFocus},
    {{Place::Value, "complete_national_focus"}, kFocus},
    {{Place::Value, "relative_position_id"}, kFocus},
    {{Place::Entry, "ai_national_focuses"}, kFocus},
};

const Exceptions kNotAnIdea = {
    {{Place::Value, "picture"}, "an idea's picture"},
    {{Place::Value, "id"}, kFocus},
    {{Place::Value, "focus"}, kFocus},
    {{Place::Value, "has_completed_focus"}, kFocus},
    {{Place::Value, "complete_national_focus"}, kFocus},
    {{Place::Value, "relative_position_id"}, kFocus},
    {{Place::Value, "unlock_national_focus"}, kFocus},
    {{Place::Entry, "ai_national_focuses"}, kFocus},
    {{Place::Entry, "focuses"}, kFocus},
    {{Place::Value, "name"}, kLocKey},
    {{Place::Value, "localization_key"}, kLocKey},
    {{Place::Value, "localization"}, kLocKey},
    {{Place::Value, "set_mio_name_key"}, kLocKey},
    {{Place::Value, "desc"}, kLocKey},
    {{Place::Quoted, "desc"}, "a word of a plan's description"},
    {{Place::Value, "key"}, kLocKey},
    {{Place::Value, "modifier"}, "a dynamic modifier of the same name"},
    {{Place::Value, "has_country_flag"}, kFlag},
    {{Place::Value, "set_country_flag"}, kFlag},
    {{Place::Value, "character"}, kCharacter},
    {{Place::Value, "recruit_character"}, kCharacter},
    {{Place::Value, "add_to_tech_sharing_group"}, "a technology sharing group of the same name"},
    {{Place::Value, "unlock_decision_tooltip"}, kDecision},
    {{Place::Value, "unlock_decision_category_tooltip"}, "a decision category of the same name"},
    {{Place::Value, "icon"}, "an icon of the same name"},
    {{Place::Value, "oob"}, "an order of battle of the same name"},
    {{Place::Quoted, "oob"}, "an order of battle of the same name"},
    // A key names an idea only at its definition and as an AI plan's weight.
    {{Place::Key, ""}, "a definition of another kind at the top of its file"},
    {{Place::Key, "focus_factors"}, kFocus},
    {{Place::Key, "characters"}, kCharacter},
    {{Place::Key, "option"}, kCharacter},
    {{Place::Key, "if"}, kCharacter},
    {{Place::Key, "ger"}, kCharacter},
    {{Place::Key, "add_to_variable"}, "a variable of the same name"},
    {{Place::Key, "opinion_modifiers"}, "an opinion modifier of the same name"},
    {{Place::Key, "leader_traits"}, "a trait of the same name"},
    {{Place::Key, "medals"}, "a medal of the same name"},
    {{Place::Key, "crisis"}, kDecision},
    {{Place::Key, "foreign_influence"}, kDecision},
    {{Place::Key, "special_projects"}, kDecision},
    {{Place::Key, "war_measures"}, kDecision},
    {{Place::Key, "ger_military_buildup"}, kDecision},
    {{Place::Key, "jap_interservice_rivalry"}, kDecision},
    {{Place::Key, "jap_intervene_in_china"}, kDecision},
    {{Place::Key, "sov_great_patriotic_war"}, kDecision},
    {{Place::Key, "vic_concessions_to_the_germans"}, kDecision},
    {{Place::Key, "amphibious_armor"}, kUnitAttribute},
    {{Place::Key, "amphibious_light_armor"}, kUnitAttribute},
    {{Place::Key, "amphibious_medium_armor"}, kUnitAttribute},
    {{Place::Key, "amphibious_heavy_armor"}, kUnitAttribute},
    {{Place::Key, "amphibious_mechanized"}, kUnitAttribute},
    {{Place::Key, "marine"}, kUnitAttribute},
    {{Place::Key, "marine_commando"}, kUnitAttribute},
    {{Place::Key, "mountaineers"}, kUnitAttribute},
    {{Place::Key, "paratrooper"}, kUnitAttribute},
};

const Exceptions kNotAnEvent = {
    {{Place::Value, "name"}, kLocKey},
};

const Exceptions kNotAScriptedTrigger = {
    {{Place::Value, "tooltip"}, kLocKey},
    {{Place::Value, "has_country_flag"}, kFlag},
    {{Place::Value, "set_country_flag"}, kFlag},
};

const Exceptions kNotAScriptedEffect = {
    {{Place::Value, "custom_effect_tooltip"}, kLocKey},
    {{Place::Value, "has_country_flag"}, kFlag},
    {{Place::Value, "set_country_flag"}, kFlag},
};

const Exceptions kNotAnAbility = {};

struct Family {
  const char* what;
  C category;
  const Exceptions* exceptions;
  std::vector<std::string> names;
};


// A key or a text value of a parsed file, with where it stands.
struct Token {
  LineColRange range;
  Place place;
  std::string key;  // lower case: the statement's key, or the key of the block holding the token
};

void collect_tokens(const NodeList& items, std::string_view text, const std::string& parent, std::vector<Token>& out) {
  collect_script_tokens(items, text, parent, out, [](const std::string&, const std::string& key) { return key; });
}

// A one-line place in UTF-16 columns: line, start, end.
using Spot = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

// A whole-word occurrence, as the whole-word search finds it: the word
// spans a maximal run of word characters.
struct Occurrence {
  std::uint32_t line;
  std::uint32_t byte_start;
  Spot spot;
  std::string_view word;
};

std::vector<Occurrence> whole_words(std::string_view text) {
  std::vector<Occurrence> out;
  ProtocolLineReader reader(text);
  CommentCutter without_comment(true);
  std::uint32_t number = 0;
  for (std::string_view line; reader.next(line); ++number) {
    line = without_comment(line);
    std::optional<std::vector<std::uint32_t>> utf16;
    for (std::size_t i = 0; i < line.size();) {
      const DecodedChar first = decode_utf8(line, i);
      if (!grammar::is_word_char(first.code_point)) {
        i += first.length;
        continue;
      }
      std::size_t end = i;
      while (end < line.size()) {
        const DecodedChar c = decode_utf8(line, end);
        if (!grammar::is_word_char(c.code_point)) break;
        end += c.length;
      }
      if (!utf16) utf16 = utf16_offsets(line);
      out.push_back(Occurrence{number, static_cast<std::uint32_t>(i), Spot{number, (*utf16)[i], (*utf16)[end]},
                               line.substr(i, end - i)});
      i = end;
    }
  }
  return out;
}

Spot spot_of(const Range& range, bool quoted) {
  // A site spans one line; one that does not matches no occurrence.
  if (range.end.line != range.start.line) return {range.start.line, range.start.character, UINT32_MAX};
  const std::uint32_t inset = quoted ? 1 : 0;
  return {range.start.line, range.start.character + inset, range.end.character - inset};
}

struct Counts {
  std::size_t names = 0;
  std::size_t occurrences = 0;
  std::size_t sites = 0;
  std::size_t edits = 0;
  std::map<std::string, std::size_t> excepted;  // by reason
  // Unexplained (place, key) -> count and one place; sites under a listed key.
  std::map<std::pair<Place, std::string>, std::pair<std::size_t, std::string>> missed, wrongly_taken;
  // Edits of a rename at no whole word: count and one place.
  std::pair<std::size_t, std::string> off_word;
  // Sites that are keys, by the kind of the block they stand in.
  std::map<CallBlock, std::size_t> key_sites;
  // Files holding sites of a name (one per name), those whose bytes the
  // search of a file not UTF-8 finds the name in, and the others.
  std::size_t edited = 0;
  std::size_t held = 0;
  std::pair<std::size_t, std::string> not_held;

  void add(const Counts& other) {
    occurrences += other.occurrences;
    sites += other.sites;
    edits += other.edits;
    for (const auto& [reason, n] : other.excepted) excepted[reason] += n;
    for (const auto& [key, seen] : other.missed) merge(missed[key], seen);
    for (const auto& [key, seen] : other.wrongly_taken) merge(wrongly_taken[key], seen);
    merge(off_word, other.off_word);
    for (const auto& [kind, n] : other.key_sites) key_sites[kind] += n;
    edited += other.edited;
    held += other.held;
    merge(not_held, other.not_held);
  }
  static void merge(std::pair<std::size_t, std::string>& into, const std::pair<std::size_t, std::string>& from) {
    if (into.first == 0) into.second = from.second;
    into.first += from.first;
  }
};

void note(std::pair<std::size_t, std::string>& into, const std::string& where) {
  if (into.first++ == 0) into.second = where;
}

// Where a word stands: the innermost key or value holding it.
std::pair<Place, std::string> place_of(const Occurrence& o, const std::vector<Token>& tokens) {
  const auto start = std::pair(o.line, o.byte_start);
  auto after = std::upper_bound(tokens.begin(), tokens.end(), start, [](const auto& at, const Token& token) {
    return at < std::pair(token.range.start_line, token.range.start_col);
  });
  if (after == tokens.begin() || !holds(std::prev(after)->range, start.first, start.second)) return {Place::Entry, "?"};
  return {std::prev(after)->place, std::prev(after)->key};
}

// The new name of the survey's renames.
constexpr std::string_view kNewName = "qmk_renamed";

// The start (UTF-16 column) of every key of `items` and below, with the kind
// of the block it stands in.
void key_blocks(const NodeList& items, const ParsedFile& parse, const LineIndex& lines, CallBlockWalk& walk,
                std::map<std::pair<std::uint32_t, std::uint32_t>, CallBlock>& out) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    const Range key = lines.to_lsp_range(s->key_range());
    out.emplace(std::pair(key.start.line, key.start.character), walk.current());
    if (const auto* block = s->value.block()) {
      walk.enter(parse.key(*s));
      key_blocks(block->children, parse, lines, walk, out);
      walk.leave();
    }
  }
}

// One file: every whole word that is a name of a family is edited by a
// rename of the name (the family's rule) or stands under a named exception,
// and the rename edits whole words only.
void survey_file(const std::string& path, const std::vector<Family>& families,
                 const std::vector<absl::flat_hash_set<std::string_view>>& lookups, std::vector<Counts>& counts) {
  const auto text = read_disk_text(fs::path(path));
  if (!text) return;
  const std::vector<Occurrence> words = whole_words(*text);
  // By family, the occurrences of its names in this file.
  std::vector<std::map<std::string_view, std::vector<const Occurrence*>>> found(families.size());
  bool any = false;
  for (const Occurrence& o : words)
    for (std::size_t f = 0; f < families.size(); ++f)
      if (lookups[f].contains(o.word)) {
        found[f][o.word].push_back(&o);
        any = true;
      }
  if (!any) return;
  const ParsedFile parse = parse_script(*text);
  std::vector<Token> tokens;
  collect_tokens(parse.items, parse.text_view(), std::string(), tokens);
  const LineIndex lines(parse.text_view());
  const std::string relative = fs::relative(fs::path(path), kGame).generic_string();
  std::map<std::pair<std::uint32_t, std::uint32_t>, CallBlock> keys;
  CallBlockWalk walk(relative);
  key_blocks(parse.items, parse, lines, walk, keys);
  for (std::size_t f = 0; f < families.size(); ++f) {
    const Family& family = families[f];
    Counts& c = counts[f];
    for (const auto& [name, occurrences] : found[f]) {
      // The rename's edits stand at the sites of the family's rule.
      const RenameRequest request{family.category, std::string(name), std::string(kNewName)};
      std::set<Spot> edits;
      for (const RenameEdit& edit : rename_edits_in_text(request, relative, *text, &parse).edits) {
        edits.insert(spot_of(edit.range, edit.new_text.starts_with('"')));
        if (const auto key = keys.find(std::pair(edit.range.start.line, edit.range.start.character)); key != keys.end())
          ++c.key_sites[key->second];
      }
      c.edits += edits.size();
      // Were the file not UTF-8, its bytes would still hold the name.
      if (!edits.empty()) {
        ++c.edited;
        if (name_in_bytes(*text, name, family.category, false)) ++c.held;
        else note(c.not_held, relative + " " + std::string(name));
      }
      std::set<Spot> at_words;
      for (const Occurrence* o : occurrences) {
        at_words.insert(o->spot);
        ++c.occurrences;
        const auto [place, key] = place_of(*o, tokens);
        const auto reason = family.exceptions->find(std::pair(place, key));
        const std::string where = relative + ":" + std::to_string(o->line + 1) + " " + std::string(name);
        if (edits.contains(o->spot)) {
          ++c.sites;
          if (reason != family.exceptions->end()) note(c.wrongly_taken[{place, key}], where);
        } else if (reason != family.exceptions->end()) {
          ++c.excepted[reason->second];
        } else {
          note(c.missed[{place, key}], where);
        }
      }
      for (const Spot& edit : edits)
        if (!at_words.contains(edit))
          note(c.off_word, relative + ":" + std::to_string(std::get<0>(edit) + 1) + " " + std::string(name));
    }
  }
}

void report(const Family& family, const Counts& c) {
  std::cout << family.what << ": names " << family.names.size() << ", occurrences " << c.occurrences << ", sites "
            << c.sites << ", renamed " << c.edits << "\n";
  for (const auto& [reason, count] : c.excepted) std::cout << "  excepted " << count << ": " << reason << "\n";
  // Where the game reads a key as an effect, a trigger or a scope first, a
  // new name is judged as such: only families whose keys stand there.
  std::cout << "  key sites:";
  for (const auto& [kind, count] : c.key_sites) std::cout << ' ' << call_block_name(kind) << ' ' << count << ';';
  std::cout << "\n";
  const std::size_t in_calls = (c.key_sites.contains(CallBlock::Effects) ? c.key_sites.at(CallBlock::Effects) : 0) +
                               (c.key_sites.contains(CallBlock::Triggers) ? c.key_sites.at(CallBlock::Triggers) : 0);
  EXPECT_EQ(in_calls > 0, read_where_effects_are(family.category)) << family.what;
  std::cout << "  files with sites of a name " << c.edited << ", holding it by the byte search " << c.held << "\n";
  EXPECT_GT(c.sites, 0u) << family.what;
  if (c.not_held.first > 0)
    ADD_FAILURE() << family.what << ", a file with sites whose bytes do not hold the name, " << c.not_held.first
                  << " times, e.g. " << c.not_held.second;
  for (const auto& [where, seen] : c.missed)
    ADD_FAILURE() << family.what << ", not a site: " << place_name(where.first) << " \"" << where.second << "\", "
                  << seen.first << " times, e.g. " << seen.second;
  for (const auto& [where, seen] : c.wrongly_taken)
    ADD_FAILURE() << family.what << ", a site where another name stands: " << place_name(where.first) << " \""
                  << where.second << "\", " << seen.first << " times, e.g. " << seen.second;
  if (c.off_word.first > 0)
    ADD_FAILURE() << family.what << ", a rename's edit at no whole word, " << c.off_word.first
                  << " times, e.g. " << c.off_word.second;
}

// For every family rename handles, every whole-word occurrence (the places
// a whole-word search finds) of a name the game defines in that family, in
// the script files the scan reads, is edited by a rename of the name over
// the file (the family's rule, which references and the refusal share) or
// stands where the game names something else of the same name; no edit
// stands there, and every edit is such an occurrence. A file with sites of a
// name holds it by the search of a file not UTF-8 (`name_in_bytes`), which
// finds whole names only.
TEST(RenameFamiliesGame, EveryOccurrenceOfANameIsASiteOrNamedAsAnother) {
  if (!fs::exists(kGame / "common")) GTEST_SKIP() << "no game files";
  SymbolIndex index;
  scan_game(index, kGame);

  std::vector<Family> families = {
      {"characters", C::Characters, &kNotACharacter, names_of(index.characters)},
      {"ideas", C::Ideas, &kNotAnIdea, names_of(index.ideas)},
      {"events", C::Events, &kNotAnEvent, names_of(index.events)},
      {"scripted triggers", C::ScriptedTriggers, &kNotAScriptedTrigger, names_of(index.scripted_triggers)},
      {"scripted effects", C::ScriptedEffects, &kNotAScriptedEffect, names_of(index.scripted_effects)},
      {"leader abilities", C::LeaderAbilities, &kNotAnAbility, names_of(index.leader_abilities)},
  };
  std::vector<absl::flat_hash_set<std::string_view>> lookups(families.size());
  for (std::size_t f = 0; f < families.size(); ++f) {
    ASSERT_FALSE(families[f].names.empty()) << families[f].what;
    for (const std::string& name : families[f].names) lookups[f].insert(name);
  }
  // The script files the scan reads: those whose words the index keeps.
  std::vector<std::string> scripts = script_files_of(index);
  ASSERT_FALSE(scripts.empty());

  // The largest files first, taken one by one by each task.
  std::vector<std::pair<std::uintmax_t, std::string>> by_size;
  for (std::string& file : scripts) {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(fs::path(file), ec);
    by_size.emplace_back(ec ? 0 : size, std::move(file));
  }
  std::sort(by_size.begin(), by_size.end(), std::greater<>());
  constexpr std::size_t kTasks = 4;
  std::atomic<std::size_t> next{0};
  std::vector<std::future<std::vector<Counts>>> tasks;
  for (std::size_t t = 0; t < kTasks; ++t)
    tasks.push_back(std::async(std::launch::async, [&] {
      std::vector<Counts> counts(families.size());
      for (std::size_t i = next++; i < by_size.size(); i = next++) {
        survey_file(by_size[i].second, families, lookups, counts);
      }
      return counts;
    }));
  std::vector<Counts> counts(families.size());
  for (auto& task : tasks) {
    const std::vector<Counts> part = task.get();
    for (std::size_t f = 0; f < families.size(); ++f) counts[f].add(part[f]);
  }
  std::cout << "script files " << by_size.size() << "\n";
  for (std::size_t f = 0; f < families.size(); ++f) report(families[f], counts[f]);
}

}  // namespace
}  // namespace qmk
