/*
 * Surveys the game's script files for keys whose value is a character's id and checks that the
 * rename rules cover them. The ids are gathered first from common/characters; then each script is
 * parsed once, statements_naming groups its matching statements by id, and
 * visit_character_references gives the sites for that id. A match must be such a site or have its
 * key listed in kNotTheCharacter; otherwise the key is reported with one example place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "extract/extractor_kernel.h"
#include "features/rename/reference_rules.h"
#include "parser/parser.h"
#include "utils/ascii_case.h"
#include "utils/file_text.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

const fs::path kGame = fs::path(QMK_REFERENCE_DIR) / "game";

// Keys (lower case) whose value is a character's id in the game's files but
// names something else that shares the id, so a character rename leaves it.
const std::map<std::string, std::string, std::less<>> kNotTheCharacter = {
    {"name", "a localisation key: the text of a character's or an idea's name"},
    {"localization_key", "a localisation key"},
    {"custom_effect_tooltip", "a localisation key"},
    {"set_character_name", "a localisation key: the name the character takes"},
    {"originator_name", "a localisation key: the name the focus's side message shows"},
    {"idea_token", "an advisor role's token, a name of its own"},
    {"token_base", "the base of the token a generated character gets"},
    {"has_idea", "an idea: advisor ideas share their character's id"},
    {"add_ideas", "an idea: advisor ideas share their character's id"},
    {"remove_ideas", "an idea: advisor ideas share their character's id"},
    {"add_idea", "an idea: advisor ideas share their character's id"},
    {"show_ideas_tooltip", "an idea: advisor ideas share their character's id"},
    {"picture", "an idea's picture"},
    {"id", "a national focus that shares a character's id"},
    {"focus", "a national focus that shares a character's id"},
    {"has_completed_focus", "a national focus that shares a character's id"},
    {"complete_national_focus", "a national focus that shares a character's id"},
    {"relative_position_id", "a national focus that shares a character's id"},
};

// Sorted because directory iteration has no fixed order; the example place reported for a missed
// key would otherwise vary between runs.
std::vector<fs::path> script_files(const fs::path& folder) {
  std::vector<fs::path> out;
  std::error_code ec;
  // With the error code, a missing folder or a failed step ends the walk instead of throwing, and
  // the files found so far are returned.
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::end(it); it.increment(ec))
    if (it->is_regular_file() && equals_ignore_ascii_case(it->path().extension().string(), ".txt"))
      out.push_back(it->path());
  std::sort(out.begin(), out.end());
  return out;
}

// A file that can't be read is parsed as empty text, so it adds no ids and no matches rather than
// stopping the survey.
ParsedFile parse_file(const fs::path& path) { return parse_script(read_disk_text(path).value_or(std::string())); }

// The ids defined directly under "characters = { ... }" in common/characters.
std::set<std::string, std::less<>> character_ids() {
  // Holds copies of the names, since each parse ends with its loop pass. The transparent
  // comparison lets callers look up a string_view without building a string.
  std::set<std::string, std::less<>> ids;
  for (const fs::path& path : script_files(kGame / "common/characters")) {
    const ParsedFile parse = parse_file(path);
    for (const AstNode& item : parse.items) {
      const auto* s = item.statement();
      const NodeList* block = s ? block_items(s->value) : nullptr;
      if (!block || key_text(*s, parse.text_view()) != "characters") continue;
      for (const AstNode& child : *block)
        if (const auto* c = child.statement()) ids.emplace(key_text(*c, parse.text_view()));
    }
  }
  return ids;
}

// Borrows from the parse it was found in, so it must not outlive that ParsedFile; the test keeps
// both within one pass of the file loop.
struct Found {
  const AstNode::Statement* statement;
  std::string_view key;
};

// Every statement below `items` whose value is one of the ids, by id.
void statements_naming(const NodeList& items, const ParsedFile& parse, const std::set<std::string, std::less<>>& ids,
                       std::map<std::string_view, std::vector<Found>>& out) {
  // Only "key = value" statements are gathered. Bare list entries are passed over, and a block is
  // searched for statements inside it instead of being matched itself.
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    if (const NodeList* block = block_items(s->value)) {
      statements_naming(*block, parse, ids, out);
    } else if (const auto value = value_text(s->value, parse.text_view()); value && ids.contains(*value)) {
      // The map key views the string stored in `ids`, not the value just read, so it stays valid
      // as long as `ids` does. The contains check above guarantees that find succeeds.
      out[*ids.find(*value)].push_back(Found{s, key_text(*s, parse.text_view())});
    }
  }
}

// Every key whose value is a character's id anywhere in the game's script
// files is a site of that character for the rename rules, or is one of the
// named keys that hold another name sharing the id.
TEST(RenameCharactersGame, EveryKeyTheGameGivesACharacterIsRenamed) {
  if (!fs::exists(kGame / "common/characters")) GTEST_SKIP() << "no game characters";
  const auto ids = character_ids();
  // Without ids nothing could match and the survey would have nothing to check, so stop here.
  ASSERT_FALSE(ids.empty());
  std::map<std::string, std::string> missed;  // key -> first place
  std::size_t renamed = 0;
  for (const fs::path& path : script_files(kGame)) {
    if (path.parent_path() == kGame) continue;  // the change log, not a script
    const ParsedFile parse = parse_file(path);
    std::map<std::string_view, std::vector<Found>> naming;
    statements_naming(parse.items, parse, ids, naming);
    for (const auto& [id, found] : naming) {
      std::vector<NameSite> sites;
      visit_character_references(parse, fs::relative(path, kGame).generic_string(), id, sites);
      for (const Found& f : found) {
        // Both ranges come from the same parse, so they can be compared exactly: a site that
        // covers only part of the value does not count as renaming it.
        const bool site = std::any_of(sites.begin(), sites.end(),
                                      [&](const NameSite& n) { return n.range == f.statement->value_range; });
        if (site) {
          ++renamed;
          continue;
        }
        // The exception table is keyed in lower case, so the key is folded for the lookup; the
        // report below keeps the spelling of the script.
        const std::string key = ascii_lower(f.key);
        if (kNotTheCharacter.contains(key)) continue;
        // try_emplace keeps the first place seen for a key and ignores later ones. Parsed lines
        // count from zero, so one is added: start_line 4 is shown as 5.
        missed.try_emplace(std::string(f.key), fs::relative(path, kGame).generic_string() + ":" +
                                                    std::to_string(f.statement->value_range.start_line + 1) + " " +
                                                    std::string(id));
      }
    }
  }
  // Guards against a run that passes because no match was recognised as a site at all.
  EXPECT_GT(renamed, 0u);
  for (const auto& [key, where] : missed) ADD_FAILURE() << "\"" << key << "\" holds a character at " << where;
}

}  // namespace
}  // namespace qmk
