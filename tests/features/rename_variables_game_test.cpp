#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "data/variable_reference.h"
#include "extract/extractor_kernel.h"
#include "features/rename/name_in_bytes.h"
#include "features/rename/workspace_rename.h"
#include "features/variables/variable_sites.h"
#include "parser/parser.h"
#include "utils/ascii_case.h"
#include "utils/file_extension.h"
#include "utils/file_text.h"
#include "utils/line_index.h"
#include "support/game_survey.h"
#include "utils/text_lines.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

const fs::path kGame = fs::path(QMK_REFERENCE_DIR) / "game";

// The effects that set a variable or an array that outlives the effect.
constexpr std::string_view kSettingEffects[] = {
    "set_variable",     "set_variable_to_random", "randomize_variable", "add_to_variable", "subtract_from_variable",
    "multiply_variable", "divide_variable",       "modulo_variable",    "clamp_variable",  "round_variable",
    "add_to_array",     "resize_array",
};
constexpr std::string_view kNameItems[] = {"var", "name", "array", "variable"};
// The operations that set a temporary variable or array, which lives until
// the script that sets it ends.
constexpr std::string_view kTempSettingEffects[] = {
    "set_temp_variable",    "set_temp_variable_to_random", "randomize_temp_variable", "add_to_temp_variable",
    "subtract_from_temp_variable", "multiply_temp_variable", "divide_temp_variable",  "modulo_temp_variable",
    "clamp_temp_variable",  "round_temp_variable",         "add_to_temp_array",       "resize_temp_array",
    "career_profile_set_temp_variable",
};
using KeyItem = std::pair<std::string_view, std::string_view>;
// The loops and the items of theirs that name a temporary variable they set.
constexpr KeyItem kLoopNameItems[] = {
    {"for_loop_effect", "value"}, {"for_loop_effect", "break"},    {"for_each_loop", "value"},
    {"for_each_loop", "index"},   {"for_each_loop", "break"},      {"for_each_scope_loop", "break"},
    {"while_loop_effect", "break"}, {"any_of", "value"},           {"any_of", "index"},
    {"all_of", "value"},          {"all_of", "index"},
};

// Where a word stands in a file.
enum class Place { Value, Key, Entry, Quoted, LocKey, LocText };

const char* place_name(Place place) {
  switch (place) {
    case Place::Value: return "value of";
    case Place::Key: return "key inside";
    case Place::Entry: return "entry of";
    case Place::Quoted: return "quoted value of";
    case Place::LocKey: return "localisation key";
    case Place::LocText: return "localisation text";
  }
  return "";
}

// Places (and the key, lower case, they stand under) where the game's files
// write a word that shares a variable's name but names something else, so
// a rename of the variable leaves it.
const std::map<std::pair<Place, std::string>, std::string, std::less<>> kNotTheVariable = {
    {{Place::LocKey, ""}, "a localisation key of the same name"},
    {{Place::Quoted, "name"}, "the name of an interface element"},
    {{Place::Value, "focus"}, "a national focus of the same name"},
    {{Place::Value, "has_completed_focus"}, "a national focus of the same name"},
    {{Place::Value, "complete_national_focus"}, "a national focus of the same name"},
    {{Place::Value, "id"}, "a national focus of the same name"},
    {{Place::Value, "relative_position_id"}, "a national focus of the same name"},
    {{Place::Key, "focus_factors"}, "a national focus of the same name"},
    {{Place::Entry, "ai_national_focuses"}, "a national focus of the same name"},
    {{Place::Value, "idea"}, "an idea of the same name"},
    {{Place::Key, "country"}, "an idea of the same name"},
    {{Place::Value, "has_country_flag"}, "a flag of the same name"},
    {{Place::Value, "set_state_flag"}, "a flag of the same name"},
    {{Place::Value, "modifier"}, "a dynamic modifier of the same name"},
    {{Place::Key, ""}, "a dynamic modifier of the same name"},
    {{Place::Key, "scope"}, "a scope of the game of the same name (faction_leader)"},
    {{Place::Key, "opinion_modifiers"}, "an opinion modifier of the same name"},
    {{Place::Value, "icon"}, "a decision category's icon of the same name"},
    {{Place::LocText, "$"}, "a localisation key of the same name, nested in a text"},
    {{Place::Key, "typed twice"}, "a target typed twice (\"var:SWI:x\"), which no variable's spelling reads"},
    {{Place::Key, "modifier.factor"}, "the factor of a weight's modifier"},
    {{Place::Key, "start_civil_war.ideology"}, "the ideology of a civil war"},
};

// Keys of the same name as a variable that open a scope of the game.
constexpr std::string_view kScopeKeys[] = {"faction_leader"};
// Items of the same name as a variable inside a block of the game's own
// (the block's key and the item).
constexpr KeyItem kBlockItems[] = {{"modifier", "factor"}, {"start_civil_war", "ideology"}};

bool listed(std::span<const std::string_view> keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool surveyed_file(const fs::path& path) {
  const std::string file = path.filename().string();
  return path.parent_path() != kGame &&
         (extension_is(file, "txt") || extension_is(file, "yml") || extension_is(file, "gui"));
}

std::vector<fs::path> game_files() {
  std::vector<fs::path> out;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(kGame, ec); !ec && it != fs::end(it); it.increment(ec))
    if (it->is_regular_file() && surveyed_file(it->path())) out.push_back(it->path());
  std::sort(out.begin(), out.end());
  return out;
}

template <std::size_t N>
bool listed(const KeyItem (&pairs)[N], std::string_view key, std::string_view item) {
  return std::find(std::begin(pairs), std::end(pairs), KeyItem(key, item)) != std::end(pairs);
}

// The index names `items` set with the effects `setting`, and with the
// loops' name items when `loops`.
void set_names(const NodeList& items, std::string_view text, std::span<const std::string_view> setting, bool loops,
               std::set<std::string, std::less<>>& out) {
  for (const AstNode& item : items) {
    const NodeList* block = nullptr;
    if (const auto* bare = item.bare_value()) {
      block = bare->value.children();
    } else if (const auto* s = item.statement()) {
      block = s->value.children();
      if (block && loops)
        for (const AstNode& child : *block)
          if (const auto* c = child.statement(); c && listed(kLoopNameItems, key_text(*s, text), key_text(*c, text)))
            if (const auto value = value_text(c->value, text)) out.emplace(variable_index_name(*value));
      if (block && listed(setting, key_text(*s, text))) {
        bool named = false;
        for (const AstNode& child : *block) {
          const auto* c = child.statement();
          if (!c || !listed(kNameItems, key_text(*c, text))) continue;
          if (const auto value = value_text(c->value, text)) {
            out.emplace(variable_index_name(*value));
            named = true;
          }
        }
        if (!named && block->size() == 1)
          if (const auto* only = block->front().statement()) out.emplace(variable_index_name(key_text(*only, text)));
      }
    }
    if (block) set_names(*block, text, setting, loops, out);
  }
}

// A key or a text value of a parsed file, with where it stands.
struct Token {
  LineColRange range;
  Place place;
  std::string key;  // lower case: the statement's key, or the key of the block holding the token
};

// A value inside a variable operation is told by both keys.
void collect_tokens(const NodeList& items, std::string_view text, const std::string& parent, std::vector<Token>& out) {
  collect_script_tokens(items, text, parent, out, [](const std::string& outer, const std::string& key) {
    return is_variable_operation(outer) ? outer + "." + key : key;
  });
}

// The new name of the survey's renames.
constexpr std::string_view kNewName = "qmk_renamed";

// A one-line range: line, start and end column.
using Spot = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>;

Spot spot_of(const Range& range) {
  // A site spans one line; one that does not matches no occurrence.
  return {range.start.line, range.start.character,
          range.end.line == range.start.line ? range.end.character : UINT32_MAX};
}

bool word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A whole-word occurrence of a surveyed name: its line, byte span, and the
// names it may be an occurrence of (those whose own part it is).
struct Occurrence {
  std::uint32_t line;
  std::size_t start, end;
  std::vector<const std::string*> names;
};

struct Counts {
  std::size_t occurrences = 0;
  std::size_t sites = 0;
  std::size_t edits = 0;
  std::map<std::string, std::size_t> excepted;  // by reason
  // Unexplained (place, key) -> count and one place; sites under a listed key.
  std::map<std::pair<Place, std::string>, std::pair<std::size_t, std::string>> missed, wrongly_taken;
  // Sites a rename leaves, and edits of a rename at no site: count and one place.
  std::pair<std::size_t, std::string> unedited, stray_edits;
  // Sites that are a whole key, by the block holding the key: a variable
  // operation's, a random list's, another's (one place).
  std::map<std::string, std::size_t> key_sites;
  std::pair<std::size_t, std::string> key_elsewhere;
  // Files holding sites of a name (one per name), those whose bytes the
  // search of a file not UTF-8 finds the name in, and the others.
  std::size_t edited = 0;
  std::size_t held = 0;
  std::pair<std::size_t, std::string> not_held;
};

// Every key of `items` and below (UTF-16 columns, one line) with the key of
// the block holding it.
void key_parents(const NodeList& items, const ParsedFile& parse, const LineIndex& lines, std::string_view parent,
                 std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, std::string_view>& out) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    const Range key = lines.to_lsp_range(s->key_range());
    if (key.start.line == key.end.line) out.emplace(std::tuple(key.start.line, key.start.character, key.end.character), parent);
    if (const auto* block = s->value.block()) key_parents(block->children, parse, lines, parse.key(*s), out);
  }
}

class Survey {
 public:
  explicit Survey(const std::set<std::string, std::less<>>& names) {
    for (const std::string& name : names) by_part_[std::string(variable_spelling(name).part)].push_back(&name);
  }

  void file(const fs::path& path, Counts& counts) {
    const auto text = read_disk_text(path);
    if (!text) return;
    const std::string key = path.generic_string();
    const bool localisation = is_localisation_path(key);
    std::vector<Occurrence> found;
    ProtocolLineReader reader(*text);
    CommentCutter without_comment(!localisation);
    std::uint32_t number = 0;
    for (std::string_view line; reader.next(line); ++number) {
      line = without_comment(line);
      for (std::size_t i = 0; i < line.size();) {
        if (!word_char(line[i])) {
          ++i;
          continue;
        }
        std::size_t end = i;
        while (end < line.size() && word_char(line[end])) ++end;
        const std::string_view word = line.substr(i, end - i);
        if (const auto it = by_part_.find(word); it != by_part_.end()) {
          Occurrence occurrence{number, i, end, {}};
          // "global.x" is a variable of its own, not x.
          const bool global = i >= 7 && equals_ignore_ascii_case(line.substr(i - 7, 7), "global.");
          for (const std::string* name : it->second) {
            const std::size_t prefix = name->size() - word.size();
            if (prefix == 0 && global) continue;
            if (prefix == 0 || (prefix <= i && line.substr(i - prefix, prefix) == std::string_view(*name).substr(0, prefix)))
              occurrence.names.push_back(name);
          }
          if (!occurrence.names.empty()) found.push_back(std::move(occurrence));
        }
        i = end;
      }
    }
    if (found.empty()) return;

    std::optional<ParsedFile> parse;
    std::vector<Token> tokens;
    if (!localisation) {
      parse.emplace(parse_script(*text));
      collect_tokens(parse->items, parse->text_view(), std::string(), tokens);
    }
    std::set<const std::string*> names;
    for (const Occurrence& o : found) names.insert(o.names.begin(), o.names.end());
    // By name, the sites and a rename's edits (new text by range).
    std::set<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>> sites;
    std::map<const std::string*, std::set<Spot>> sites_of;
    std::map<const std::string*, std::map<Spot, std::string>> edits_of;
    const bool script = extension_is(path.filename().string(), "txt");
    std::map<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>, std::string_view> keys;
    const std::string relative_path = fs::relative(path, kGame).generic_string();
    if (script) key_parents(parse->items, *parse, LineIndex(parse->text_view()), {}, keys);
    for (const std::string* name : names) {
      for (const VariableSite& site : variable_sites(key, *text, script ? &*parse : nullptr, *name)) {
        sites.emplace(site.range.start.line, site.range.start.character, site.range.end.character);
        sites_of[name].insert(spot_of(site.range));
        // A site that is a whole key, and the block holding it.
        const auto holder = keys.find(std::tuple(site.range.start.line, site.range.start.character, site.range.end.character));
        if (holder == keys.end()) continue;
        const std::string_view parent = holder->second;
        if (is_variable_operation(parent)) {
          ++counts.key_sites["a variable operation's"];
        } else if (equals_ignore_ascii_case(parent, "random_list")) {
          ++counts.key_sites["a random list's"];
        } else {
          ++counts.key_sites["another's"];
          note(counts.key_elsewhere, relative_path + ":" + std::to_string(site.range.start.line + 1) + " " + *name +
                                         " in " + std::string(parent));
        }
      }
      for (const RenameEdit& edit :
           variable_rename_edits(key, *text, script ? &*parse : nullptr, *name, kNewName).edits)
        edits_of[name].emplace(spot_of(edit.range), edit.new_text);
    }

    const std::string relative = fs::relative(path, kGame).generic_string();
    // Were the file not UTF-8, its bytes would still hold the name.
    for (const auto& [name, edits] : edits_of) {
      if (edits.empty()) continue;
      ++counts.edited;
      if (name_in_bytes(*text, *name, RenameCategory::Variables, localisation)) ++counts.held;
      else note(counts.not_held, relative + " " + *name);
    }
    ProtocolLineReader lines(*text);
    std::string_view line;
    std::uint32_t at_line = 0;
    bool have_line = lines.next(line);
    for (const Occurrence& o : found) {
      while (have_line && at_line < o.line) {
        have_line = lines.next(line);
        ++at_line;
      }
      const std::vector<std::uint32_t> utf16 = utf16_offsets(line);
      ++counts.occurrences;
      const bool site = sites.contains({o.line, utf16[o.start], utf16[o.end]});
      auto [place, under] = place_of(o, line, localisation, tokens);
      const std::string_view word = line.substr(o.start, o.end - o.start);
      if (!site && place == Place::Key && listed(kScopeKeys, word)) under = "scope";
      if (!site && place == Place::Key && listed(kBlockItems, under, word)) under += "." + std::string(word);
      if (!localisation && typed_twice(line, o)) under = "typed twice";
      const auto reason = kNotTheVariable.find(std::pair(place, under));
      const std::string where = relative + ":" + std::to_string(o.line + 1) + " " + std::string(line.substr(o.start, o.end - o.start));
      if (site) {
        ++counts.sites;
        if (reason != kNotTheVariable.end())
          note(counts.wrongly_taken, place, under, where);
        // Each name holding a site here renames it.
        const Spot spot{o.line, utf16[o.start], utf16[o.end]};
        for (const std::string* name : o.names) {
          if (!sites_of[name].contains(spot)) continue;
          auto& edits = edits_of[name];
          const auto edit = edits.find(spot);
          if (edit == edits.end() || (edit->second != kNewName && edit->second != "\"" + std::string(kNewName) + "\"")) {
            note(counts.unedited, where + " (" + *name + ")");
          } else {
            edits.erase(edit);
            ++counts.edits;
          }
        }
      } else if (reason != kNotTheVariable.end()) {
        ++counts.excepted[reason->second];
      } else {
        note(counts.missed, place, under, where);
      }
    }
    for (const auto& [name, edits] : edits_of)
      for (const auto& [spot, new_text] : edits)
        note(counts.stray_edits, relative + ":" + std::to_string(std::get<0>(spot) + 1) + ":" +
                                     std::to_string(std::get<1>(spot)) + " (" + *name + ")");
  }

 private:
  static void note(std::map<std::pair<Place, std::string>, std::pair<std::size_t, std::string>>& into, Place place,
                   const std::string& under, const std::string& where) {
    note(into[{place, under}], where);
  }
  static void note(std::pair<std::size_t, std::string>& into, const std::string& where) {
    if (into.first++ == 0) into.second = where;
  }

  // Whether the token holding an occurrence is typed twice: "var:SWI:x".
  static bool typed_twice(std::string_view line, const Occurrence& o) {
    std::size_t start = o.start;
    while (start > 0 && (word_char(line[start - 1]) || line[start - 1] == '.' || line[start - 1] == ':')) --start;
    return std::count(line.begin() + start, line.begin() + o.start, ':') >= 2;
  }

  // Where an occurrence stands: in a localisation file a key or its text; in
  // a script or interface file the innermost key or value holding it.
  static std::pair<Place, std::string> place_of(const Occurrence& o, std::string_view line, bool localisation,
                                                const std::vector<Token>& tokens) {
    if (localisation) {
      if (o.start > 0 && line[o.start - 1] == '$' && o.end < line.size() && line[o.end] == '$')
        return {Place::LocText, "$"};
      const std::size_t colon = line.find(':');
      const std::size_t quote = line.find('"');
      if (colon != std::string_view::npos && o.end <= colon && (quote == std::string_view::npos || colon < quote))
        return {Place::LocKey, ""};
      return {Place::LocText, ""};
    }
    // The tokens do not overlap and stand in text order.
    const auto start = std::pair(o.line, static_cast<std::uint32_t>(o.start));
    auto after = std::upper_bound(tokens.begin(), tokens.end(), start, [](const auto& at, const Token& token) {
      return at < std::pair(token.range.start_line, token.range.start_col);
    });
    if (after == tokens.begin() || !holds(std::prev(after)->range, start.first, start.second)) return {Place::Entry, "?"};
    return {std::prev(after)->place, std::prev(after)->key};
  }

  std::map<std::string, std::vector<const std::string*>, std::less<>> by_part_;
};

void report(const char* what, std::size_t names, const Counts& counts) {
  std::cout << what << " " << names << ", occurrences " << counts.occurrences << ", sites " << counts.sites
            << ", renamed " << counts.edits << "\n";
  for (const auto& [reason, count] : counts.excepted) std::cout << "  excepted " << count << ": " << reason << "\n";
  std::cout << "  files with sites of a name " << counts.edited << ", holding it by the byte search " << counts.held
            << "\n";
  EXPECT_GT(counts.sites, 0u) << what;
  if (counts.not_held.first > 0)
    ADD_FAILURE() << what << ", a file with sites whose bytes do not hold the name, " << counts.not_held.first
                  << " times, e.g. " << counts.not_held.second;
  for (const auto& [where, seen] : counts.missed)
    ADD_FAILURE() << what << ", not a site: " << place_name(where.first) << " \"" << where.second << "\", "
                  << seen.first << " times, e.g. " << seen.second;
  for (const auto& [where, seen] : counts.wrongly_taken)
    ADD_FAILURE() << what << ", a site where another name stands: " << place_name(where.first) << " \""
                  << where.second << "\", " << seen.first << " times, e.g. " << seen.second;
  if (counts.unedited.first > 0)
    ADD_FAILURE() << what << ", a site the rename leaves, " << counts.unedited.first << " times, e.g. "
                  << counts.unedited.second;
  if (counts.stray_edits.first > 0)
    ADD_FAILURE() << what << ", a rename's edit at no site, " << counts.stray_edits.first << " times, e.g. "
                  << counts.stray_edits.second;
  // A variable's name is a whole key only inside a variable operation's
  // block or as a random list's weight, where those read it: never where
  // the game reads a key as an effect, trigger or scope first, so its new
  // name is not judged as one.
  std::cout << "  whole keys in blocks:";
  for (const auto& [block, count] : counts.key_sites) std::cout << ' ' << block << ' ' << count << ';';
  std::cout << "\n";
  EXPECT_EQ(counts.key_elsewhere.first, 0u) << what << ", e.g. " << counts.key_elsewhere.second;
}

// Every whole-word occurrence of a variable the game sets, in the game's
// script, localisation and interface files outside comments, and of a
// temporary variable in the script that sets it, is a site of that
// variable for rename and references, or stands where the game names
// something else of the same name; and no site stands there. A rename of
// the variable edits exactly its sites. A file with sites of a name holds it
// by the search of a file not UTF-8 (`name_in_bytes`), which finds whole
// names only.
TEST(RenameVariablesGame, EveryOccurrenceOfAVariableIsASiteOrNamedAsAnother) {
  if (!fs::exists(kGame / "common")) GTEST_SKIP() << "no game files";
  const std::vector<fs::path> files = game_files();
  std::set<std::string, std::less<>> names;
  // By script, the temporary names it sets.
  std::vector<std::pair<fs::path, std::set<std::string, std::less<>>>> temporary;
  for (const fs::path& path : files) {
    if (!extension_is(path.filename().string(), "txt")) continue;
    const ParsedFile parse = parse_script(read_disk_text(path).value_or(std::string()));
    set_names(parse.items, parse.text_view(), kSettingEffects, false, names);
    std::set<std::string, std::less<>> temps;
    set_names(parse.items, parse.text_view(), kTempSettingEffects, true, temps);
    temps.erase(std::string());
    if (!temps.empty()) temporary.emplace_back(path, std::move(temps));
  }
  names.erase(std::string());
  ASSERT_FALSE(names.empty());
  Survey survey(names);
  Counts counts;
  for (const fs::path& path : files) survey.file(path, counts);
  report("names", names.size(), counts);

  // A temporary name the game also sets for good is surveyed above, in
  // every file.
  std::set<std::string, std::less<>> temporary_names;
  std::size_t scripts = 0;
  Counts temporary_counts;
  for (auto& [path, temps] : temporary) {
    std::erase_if(temps, [&](const std::string& name) { return names.contains(name); });
    if (temps.empty()) continue;
    ++scripts;
    temporary_names.insert(temps.begin(), temps.end());
    Survey(temps).file(path, temporary_counts);
  }
  ASSERT_FALSE(temporary_names.empty());
  std::cout << "temporary names set in " << scripts << " scripts\n";
  report("temporary names", temporary_names.size(), temporary_counts);
}

}  // namespace
}  // namespace qmk
