// Script hover over the largest script file of the reference game, with the
// game's definitions of the hovered kinds put into the index by the
// extractors (scripted triggers and effects, technologies, events, ideas,
// ideologies, sprites, variables and event targets), its English
// localisation and the modifier tables. A hover at every 97th byte; prints
// the p50 and p99 latency.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "extract/events.h"
#include "extract/ideas.h"
#include "extract/ideologies.h"
#include "extract/scripted_definitions.h"
#include "extract/sprites.h"
#include "extract/technologies.h"
#include "extract/variables.h"
#include "features/hover/script_hover.h"
#include "parser/loc_parser.h"
#include "parser/parser.h"
#include "support/reference_index.h"
#include "utils/file_text.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

// Matches the extension exactly, case included, and gives an empty list when the folder is
// missing, so a kind without a folder simply stays empty. The sort gives a fixed order, since
// directory iteration promises none.
std::vector<fs::path> files_below(const fs::path& folder, std::string_view extension) {
  std::vector<fs::path> out;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.path().extension() == extension) out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

// Moves the records into the map, leaving `records` spent. The guard for a name is held over both
// the lookup and the insert; a name already present gains a further layer instead of losing the
// earlier one.
template <class R>
void store(KindMap<R>& map, ExtractorOutput<R>& records) {
  for (auto& [name, record] : records) {
    auto guard = map.lock_key(name);
    if (auto* value = guard.find(name))
      value->push_layer(std::move(record));
    else
      guard.try_emplace(SharedStr(name), LayeredValue<R>(std::move(record)));
  }
}

// Gathers the records of the whole folder before storing them, skipping unreadable files. The
// parsed file lives for one turn of the loop only, so what `extract` adds to the records must not
// point into its text.
template <class R, class Extract>
void index_folder(KindMap<R>& map, const fs::path& folder, std::string_view extension, Extract&& extract) {
  ExtractorOutput<R> records;
  for (const auto& path : files_below(folder, extension)) {
    auto text = read_utf8_file(path);
    if (!text) continue;
    const ParsedFile parsed = parse_script(std::make_shared<const std::string>(std::move(*text)));
    extract(items_of(parsed.items), parsed.text_view(), path.string(), records);
  }
  store(map, records);
}

// Parsing runs with exceptions off: a missing or malformed file gives a value that is not an
// object, and the map is left as it was. Entries whose value is not a string are passed over.
void load_table(ShardedMap<SharedStr, std::string>& map, const fs::path& file) {
  std::ifstream in(file);
  const auto json = nlohmann::json::parse(in, nullptr, false);
  if (!json.is_object()) return;
  for (const auto& [key, value] : json.items())
    if (value.is_string()) map.insert(SharedStr(key), value.get<std::string>());
}

// Fills the index on one thread, kind by kind. The paths are relative to the game folder, and the
// extractor passed must fit the record type of the map beside it.
std::shared_ptr<SymbolIndex> index_game(const fs::path& game) {
  auto ix = std::make_shared<SymbolIndex>();
  index_folder(ix->scripted_triggers, game / "common/scripted_triggers", ".txt", extract_scripted_definitions);
  index_folder(ix->scripted_effects, game / "common/scripted_effects", ".txt", extract_scripted_definitions);
  index_folder(ix->technologies, game / "common/technologies", ".txt", extract_technologies);
  index_folder(ix->events, game / "events", ".txt", extract_event_definitions);
  index_folder(ix->ideas, game / "common/ideas", ".txt", extract_idea_pictures);
  index_folder(ix->ideologies, game / "common/ideologies", ".txt", extract_ideologies);
  ExtractorOutput<SpriteRecord> sprites;
  for (const auto& path : files_below(game / "interface", ".gfx"))
    if (auto text = read_utf8_file(path)) parse_sprite_file(path.string(), std::move(*text), sprites);
  store(ix->sprites, sprites);

  // One parse of a file serves both outputs. They gather over all three folders before anything is
  // inserted, so a name used in several files goes in with its whole list.
  VariableOutput variables;
  EventTargetOutput targets;
  for (const auto& folder : {game / "common", game / "events", game / "history"})
    for (const auto& path : files_below(folder, ".txt")) {
      auto text = read_utf8_file(path);
      if (!text) continue;
      const ParsedFile parsed = parse_script(std::make_shared<const std::string>(std::move(*text)));
      extract_variables_and_event_targets(parsed, path.string(), variables, targets);
    }
  for (auto& [name, list] : variables) ix->variable_occurrences.insert(SharedStr(name), std::move(list));
  for (auto& [name, list] : targets) ix->event_targets.insert(SharedStr(name), std::move(list));

  // Takes the .yml files of the whole localisation tree, with no filter by language. An entry goes
  // in as a new value of one layer, without the layering that store does.
  for (const auto& path : files_below(game / "localisation", ".yml")) {
    auto text = read_utf8_file(path);
    if (!text) continue;
    LocFile file = parse_localisation(*text, path.string());
    for (auto& [key, entry] : file.entries) ix->localisation_keys.insert(key, LayeredValue<LocEntry>(std::move(entry)));
  }
  // These two tables come from the source tree, not from the game folder.
  load_table(ix->modifier_mappings, fs::path(QMK_SOURCE_DIR) / "assets/modifier_mappings.json");
  load_table(ix->modifier_formats, fs::path(QMK_SOURCE_DIR) / "assets/modifier_formats.json");
  return ix;
}

double percentile(std::vector<double> sorted, double p) {
  if (sorted.empty()) return 0;
  const std::size_t at = std::min(sorted.size() - 1, static_cast<std::size_t>(p * static_cast<double>(sorted.size())));
  return sorted[at];
}

int run() {
  const fs::path game = fs::path(QMK_REFERENCE_DIR) / "game";
  fs::path largest;
  std::uintmax_t largest_size = 0;
  // The strict comparison keeps the first of several files of equal size, in folder order and then
  // path order. Empty files are never chosen, so `largest` stays empty when there is no script
  // with content.
  for (const auto& folder : {game / "common", game / "events", game / "history"})
    for (const auto& path : files_below(folder, ".txt"))
      if (const auto size = fs::file_size(path); size > largest_size) {
        largest_size = size;
        largest = path;
      }
  if (largest.empty()) {
    std::fprintf(stderr, "no reference game under %s\n", game.string().c_str());
    return 1;
  }
  // The index build is timed apart and does not enter the hover latencies.
  const auto index_start = std::chrono::steady_clock::now();
  const auto index = index_game(game);
  const double index_seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - index_start).count();

  auto text = read_utf8_file(largest);
  if (!text) return 1;
  // The parse and the sampling of positions below work on this one text, so the positions fit the
  // parsed file.
  const auto shared = std::make_shared<const std::string>(std::move(*text));
  const ParsedFile parse = parse_script(shared);
  const std::string uri = "file://" + largest.generic_string();
  // The context refers to the index that `index` keeps alive here. Its second member is an
  // identity function: the text passed in comes back unchanged.
  const HoverContext ctx{*index, [](std::string_view t) { return std::string(t); }};

  std::vector<double> micros;
  std::size_t answered = 0;
  for (const Position& position : bench::sample_positions(*shared, 97)) {
    const auto start = std::chrono::steady_clock::now();
    // The clock is read before the latency is appended and before `answer` is destroyed, so
    // neither cost is counted. Hovers without an answer are timed too and weigh in the percentiles
    // like the others.
    const auto answer = script_hover(ctx, parse, uri, position);
    micros.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
    if (answer) ++answered;
  }
  // percentile needs this order, and the maximum printed below is read from the back.
  std::sort(micros.begin(), micros.end());
  std::printf("file %s (%ju bytes), index built in %.1f s\n", largest.string().c_str(), largest_size, index_seconds);
  std::printf("hovers %zu (answered %zu): p50 %.1f us, p99 %.1f us, max %.1f us\n", micros.size(), answered,
              percentile(micros, 0.50), percentile(micros, 0.99), micros.empty() ? 0.0 : micros.back());
  return 0;
}

}  // namespace
}  // namespace qmk

// The exit status is 1 when no script was found or the largest could not be read, otherwise 0,
// however slow the hovers were.
int main() { return qmk::run(); }
