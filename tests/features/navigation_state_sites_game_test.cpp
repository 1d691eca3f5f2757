#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "data/hoi4_data.h"
#include "features/navigation/state_sites.h"
#include "parser/parser.h"
#include "scanner/file_walk.h"
#include "support/paths.h"
#include "utils/ascii_case.h"
#include "utils/file_text.h"
#include "utils/numbers.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

#include "navigation_state_sites_game_keys.inc"

bool listed(std::span<const std::string_view> keys, std::string_view key) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

bool whole_number(const AstValue& value) {
  const AstNumber* number = value.number();
  return number && number->value >= 0 && number->value <= 4294967295.0 && std::trunc(number->value) == number->value;
}

// Where a number stands: the key it is the value of, the key of the list it
// is an entry of, or the key of the block whose key it is.
enum class Place { Value, ListEntry, BlockKey };

// What the survey found against the tables: per place and key, how often
// and one file.
struct Findings {
  std::map<std::tuple<Place, std::string, bool>, std::pair<std::size_t, std::string>> unexplained;
  std::size_t numbers = 0;
  std::size_t sites = 0;

  void add(Place place, const std::string& key, bool counted, const std::string& file) {
    auto& [count, first] = unexplained[{place, key, counted}];
    if (count++ == 0) first = file;
  }

  std::string text() const {
    std::ostringstream out;
    for (const auto& [what, seen] : unexplained) {
      const auto& [place, key, counted] = what;
      out << (place == Place::Value ? "value of " : place == Place::ListEntry ? "entry of " : "block key under ")
          << '"' << key << '"' << (counted ? " counted as a state" : " not counted and not named") << " ("
          << seen.first << ", e.g. " << seen.second << ")\n";
    }
    return out.str();
  }
};

class Survey {
 public:
  Survey(const ParsedFile& parse, const std::set<std::pair<std::uint32_t, std::uint32_t>>& sites, std::string file,
         Findings& out)
      : parse_(parse), sites_(sites), file_(std::move(file)), out_(out) {}

  // `parent`: the lower-cased key of the block holding `items`; `names`: that
  // block's keys are names of other things.
  void walk(const NodeList& items, const std::string& parent, bool names) {
    for (const AstNode& item : items) {
      if (const AstBareValue* bare = item.bare_value()) {
        if (whole_number(bare->value)) judge(Place::ListEntry, parent, bare->range, names);
        if (const NodeList* children = bare->value.children()) walk(*children, std::string(), false);
        continue;
      }
      const AstStatement* s = item.statement();
      if (!s) continue;
      const std::string lower = ascii_lower(parse_.key(*s));
      const bool number_key = parse_u32(lower).has_value();
      if (const NodeList* children = s->value.children()) {
        if (number_key) judge(Place::BlockKey, parent, s->key_range(), names);
        // Ordinals nested in ordinals keep the outer block's key.
        const std::string& inner = number_key && parent == "ordered" ? parent : lower;
        walk(*children, inner, listed(kNameKeyedBlocks, lower) || lower.find("variable") != std::string::npos);
      } else if (whole_number(s->value)) {
        // A number keyed by a number ("10 = 5") is one of its block's rows.
        if (number_key)
          judge(Place::BlockKey, parent, s->value_range, names);
        else
          judge(Place::Value, lower, s->value_range, names);
      }
    }
  }

 private:
  void judge(Place place, const std::string& key, const LineColRange& range, bool names) {
    ++out_.numbers;
    const bool counted = sites_.contains({range.start_line, range.start_col});
    out_.sites += counted;
    bool state = false;
    bool other = false;
    switch (place) {
      case Place::Value:
        state = listed(state_value_keys(), key) || key == "id";
        // Script constants ("@cost = 5") and modifiers hold amounts.
        other = listed(kOtherValueKeys, key) || listed(kProvinceKeys, key) || listed(kStrategicRegionKeys, key) ||
                names || key.starts_with('@') || GAME_DATA->modifiers.contains(key);
        break;
      case Place::ListEntry:
        state = listed(state_list_keys(), key);
        other = listed(kOtherListKeys, key);
        break;
      case Place::BlockKey:
        state = !listed(kOtherBlockKeyParents, key);
        other = !state;
        break;
    }
    if (counted ? !state : !other) out_.add(place, key, counted, file_);
  }

  const ParsedFile& parse_;
  const std::set<std::pair<std::uint32_t, std::uint32_t>>& sites_;
  std::string file_;
  Findings& out_;
};

// Every number of the game's script files stands under a key that either
// names a state, and is counted as one, or is named here as holding another
// kind of number, and is not.
TEST(NavigationStateSitesGame, EveryNumberKeyIsAStateKeyOrNamedAsAnother) {
  QMK_REQUIRE_GAME();
  const fs::path game = test::game_dir();
  const std::string_view extensions[] = {"txt"};
  Findings findings;
  std::size_t files = 0;
  for (const fs::path& file : collect_files(game, extensions, {}, false, {})) {
    const auto text = read_disk_text(file);
    if (!text) continue;
    ++files;
    const ParsedFile parse = parse_script(*text);
    const std::string key = file.generic_string();
    std::set<std::pair<std::uint32_t, std::uint32_t>> sites;
    for (const StateIdSite& site : state_id_sites(parse, ScopeWalkInputs{key}))
      sites.emplace(site.range.start_line, site.range.start_col);
    Survey(parse, sites, file.lexically_relative(game).generic_string(), findings).walk(parse.items, "", false);
  }
  EXPECT_GT(files, 1000u);
  EXPECT_GT(findings.sites, 10000u);
  EXPECT_TRUE(findings.unexplained.empty()) << findings.text();
}

}  // namespace
}  // namespace qmk
