/*
 * Answers a workspace-symbol query in two phases: candidates are first collected from the index by
 * name, then given a URI and a protocol range. The collecting walk is cut into pieces that can run
 * on several threads; each fills its own list, and the lists are joined in the order the pieces
 * were added, whatever order they ran in. Between the phases the caller asks which files need a
 * line index and fills the cache that the second phase only reads. Candidates known by line alone
 * skip that step.
 */
#include "features/symbols/workspace_symbols.h"

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <type_traits>
#include <utility>

#include "features/symbols/symbol_query.h"
#include "index/symbol_index.h"
#include "utils/unicode.h"

namespace qmk {
namespace {

// Decides which characters quote_container copies unchanged. The plain space is let through first
// because it belongs to the space separators, which are refused below; a no-break space is
// therefore escaped.
bool printable(char32_t c) {
  if (c == U' ') return true;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR:
    case U_SPACE_SEPARATOR:
      return false;
    default:
      return true;
  }
}

// The shards [first, last) of a sharded map: one piece of a source's walk.
struct Shards {
  std::size_t first = 0;
  std::size_t last = 0;
};

// Appends the candidates of one piece of a source. `matches(text)` is the
// query test.
class Collector {
 public:
  // Holds references only, so the query, the stop token and the list must outlive the collector.
  Collector(const SymbolQuery& query, const std::stop_token& stop, std::vector<SymbolCandidate>& out)
      : query_(query), stop_(stop), out_(out) {}

  bool matches(std::string_view candidate) const { return query_.matches(candidate); }
  // Checked between shards and sources: a cancelled query stops there.
  bool stopped() const { return stop_.stop_requested(); }

  // The range is still in the columns of the tree. The final `false` sends it through the file's
  // line index when the candidate is located.
  void layer(std::string name, SymbolKind kind, std::string container, const SharedStr& file,
             const LineColRange& range) {
    out_.push_back(SymbolCandidate{std::move(name), kind, std::move(container), file, range, false});
  }

  // For records that know only their line. The range runs from column 0 to a fixed column 100,
  // whatever the line's real length, and the final `true` lets it reach the client without a line
  // index.
  void line(std::string name, std::string container, const SharedStr& file, std::uint32_t line) {
    out_.push_back(SymbolCandidate{std::move(name), SymbolKind::Object, std::move(container), file,
                                   LineColRange{line, 0, line, 100}, true});
  }

  // A name-keyed map: tested against the key. The container is a fixed text
  // or `container(layer)` of the layer in force.
  template <class Map, class Container>
  void kind_map(const Map& map, Shards shards, SymbolKind kind, const Container& container) {
    using Record = typename Map::Record;
    for (std::size_t shard = shards.first; shard < shards.last && !stopped(); ++shard) {
      map.for_each_in_shard(shard, [&](const SharedStr& key, const LayeredValue<Record>& value) {
        // The test comes before any text is built, so keys that do not match cost no allocation.
        if (!matches(key.view())) return;
        const Record& current = value.current();
        // Whether the container is a function of the record or a fixed text is settled at compile
        // time, so one walk serves both kinds of call.
        std::string text;
        if constexpr (std::is_invocable_v<const Container&, const Record&>)
          text = container(current);
        else
          text = std::string(container);
        layer(std::string(key.view()), kind, std::move(text), current.file, current.range);
      });
    }
  }

  // Localisation keys, cut at MAX_LOC_SYMBOL_RESULTS records: no piece
  // needs more, whatever the pieces before it found.
  void localisation(const KindMap<LocEntry>& map, Shards shards) {
    // The count belongs to this piece alone. Several pieces can each reach the limit, and
    // PieceList::run cuts their joined records to the limit once more.
    std::size_t count = 0;
    for (std::size_t shard = shards.first; shard < shards.last && count < MAX_LOC_SYMBOL_RESULTS && !stopped();
         ++shard) {
      map.for_each_in_shard(shard, [&](const SharedStr& key, const LayeredValue<LocEntry>& value) {
        // After the limit, the rest of the shard is passed over without a query test, and the loop
        // condition ends the walk before the next shard.
        if (count >= MAX_LOC_SYMBOL_RESULTS || !matches(key.view())) return;
        const LocEntry& current = value.current();
        layer(std::string(key.view()), SymbolKind::String, "Localisation", current.file, current.key_range);
        ++count;
      });
    }
  }

  // States and strategic regions: the decimal id, else the name.
  template <class Map>
  void id_table(const Map& map, Shards shards, std::string_view label, std::string_view container) {
    for (std::size_t shard = shards.first; shard < shards.last && !stopped(); ++shard) {
      map.for_each_in_shard(shard, [&](std::uint32_t id, const auto& record) {
        // The label is not searched, only the number and the name. An ASCII query needs its
        // characters just in order, so "12" finds ids 12, 120 and 132.
        if (!matches(std::to_string(id)) && !matches(record.name)) return;
        layer(fmt::format("{} {}: {}", label, id, record.name), SymbolKind::Object, std::string(container), record.file,
              record.range);
      });
    }
  }

  // A known variable at its first operation's name item, else at the first
  // place that names it; a name that is only read is none, and so is a
  // tag's spelling (asked once the shard is released).
  void variables(const VariableMap& map, Shards shards) {
    for (std::size_t shard = shards.first; shard < shards.last && !stopped(); ++shard) {
      // Marks where this shard's candidates begin, so that the tag test below leaves earlier
      // shards alone: with 5 candidates before and 3 added, only positions 5 to 7 are tested.
      const std::size_t before = out_.size();
      map.for_each_in_shard(shard, [&](const SharedStr& key, const std::vector<VariableRecord>& occurrences) {
        if (!matches(key.view())) return;
        auto first = std::find_if(occurrences.begin(), occurrences.end(),
                                  [](const VariableRecord& r) { return r.role == VariableRole::Operation; });
        // The second search starts from the front again, so an operation anywhere in the list wins
        // over an earlier place that merely names the variable.
        if (first == occurrences.end()) first = std::find_if(occurrences.begin(), occurrences.end(), names_variable);
        if (first == occurrences.end()) return;
        layer(std::string(key.view()), SymbolKind::Variable, "Variable", first->file, first->range);
      });
      // Has to stay outside the callback above, which runs while the shard is being walked;
      // names_tag asks the same map again.
      out_.erase(std::remove_if(out_.begin() + static_cast<std::ptrdiff_t>(before), out_.end(),
                                [&](const SymbolCandidate& c) { return map.names_tag(c.name); }),
                 out_.end());
    }
  }

 private:
  const SymbolQuery& query_;
  const std::stop_token& stop_;
  std::vector<SymbolCandidate>& out_;
};

void collect_map_objects(Collector& c, const MapObjectSnapshots& snapshots) {
  // Cancellation is tested once, on entry; after that all six tables are walked to the end.
  if (c.stopped()) return;
  const auto supply_nodes = snapshots.supply_nodes.load();
  for (const SupplyNodeRecord& r : *supply_nodes) {
    // The whole label is searched here, so both "supply" and a province number can match. This is
    // why it is built before the test.
    std::string label = fmt::format("Supply Node in Province {}", r.province);
    if (c.matches(label)) c.line(std::move(label), "Supply Node", r.file, r.line);
  }
  const auto railways = snapshots.railways.load();
  // Railways are listed all together or not at all: "rail" matches the word and brings every
  // record, while a level number brings none.
  if (c.matches("railway"))
    for (const RailwayRecord& r : *railways) c.line(fmt::format("Railway (Lvl {})", r.level), "Railway", r.file, r.line);
  const auto buildings = snapshots.map_buildings.load();
  for (const MapBuildingRecord& r : *buildings) {
    if (!c.matches(r.building) && !c.matches(std::to_string(r.state))) continue;
    c.line(fmt::format("Building '{}' in State {}", r.building, r.state), "Map Building", r.file, r.line);
  }
  const auto stacks = snapshots.unit_stacks.load();
  // The answer for the word is the same for each record, so it is worked out once. A query such as
  // "unit" then lists all stacks, and a number only those whose province id matches.
  const bool every_stack = c.matches("unitstack");
  for (const UnitStackRecord& r : *stacks) {
    if (!every_stack && !c.matches(std::to_string(r.province))) continue;
    c.line(fmt::format("Unitstack {} in Province {}", r.stack_type, r.province), "Unitstack", r.file, r.line);
  }
  const auto weather = snapshots.weather_positions.load();
  const bool every_weather = c.matches("weather");
  for (const WeatherPositionRecord& r : *weather) {
    if (!every_weather && !c.matches(std::to_string(r.region))) continue;
    c.line(fmt::format("Weather Position in Strategic Region {}", r.region), "Weather Position", r.file, r.line);
  }
  const auto adjacencies = snapshots.adjacencies.load();
  const bool every_adjacency = c.matches("adjacency");
  for (const AdjacencyRecord& r : *adjacencies) {
    // Either end is enough, so searching for a province finds the adjacencies that lead to it as
    // well as those that leave it.
    if (!every_adjacency && !c.matches(std::to_string(r.from)) && !c.matches(std::to_string(r.to))) continue;
    c.line(fmt::format("Adjacency ({}) {} <-> {}", r.adjacency_type, r.from, r.to), "Adjacency", r.file, r.line);
  }
}

}  // namespace

// Wraps the text in double quotes and escapes what would be ambiguous or invisible: a"b becomes
// "a\"b". It steps by decoded character, so a multi-byte character is copied or escaped as a
// whole.
std::string quote_container(std::string_view text) {
  std::string out = "\"";
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedChar c = decode_utf8(text, pos);
    switch (c.code_point) {
      case U'"': out += "\\\""; break;
      case U'\\': out += "\\\\"; break;
      case U'\t': out += "\\t"; break;
      case U'\r': out += "\\r"; break;
      case U'\n': out += "\\n"; break;
      case U'\0': out += "\\0"; break;
      default:
        if (printable(c.code_point))
          out.append(text.substr(pos, c.length));
        else
          out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c.code_point));
    }
    pos += c.length;
  }
  out += '"';
  return out;
}

namespace {

// Pieces a sharded map's walk is cut into, so a big map is walked by several
// threads at once.
constexpr std::size_t kPiecesPerMap = 4;

// The walk cut into pieces, each appending to its own list; the lists in
// order are the answer.
class PieceList {
 public:
  PieceList(const SymbolQuery& query, const std::stop_token& stop) : query_(query), stop_(stop) {}

  // One piece: `walk(collector)`.
  template <class Walk>
  void add(Walk walk) {
    // The slot is fixed when the piece is added and decides its place in the answer. The stored
    // function captures `this` and looks up its list only when it runs, so the PieceList must stay
    // where it is after the first add.
    const std::size_t slot = walks_.size();
    walks_.emplace_back([this, slot, walk = std::move(walk)] {
      Collector c(query_, stop_, lists_[slot]);
      walk(c);
    });
  }

  // The shards of a map in kPiecesPerMap pieces: `walk(collector, shards)`.
  template <class Walk>
  void add_shards(std::size_t shard_count, Walk walk) {
    // Rounds up, so there are never more than kPiecesPerMap pieces: 10 shards give a step of 3 and
    // the pieces 0-3, 3-6, 6-9 and 9-10, while 2 shards give two pieces of one. A map without
    // shards adds no piece.
    const std::size_t step = std::max<std::size_t>(1, (shard_count + kPiecesPerMap - 1) / kPiecesPerMap);
    for (std::size_t first = 0; first < shard_count; first += step) {
      const Shards shards{first, std::min(shard_count, first + step)};
      add([walk, shards](Collector& c) { walk(c, shards); });
    }
  }

  template <class Map, class Container>
  void kind_map(const Map& map, SymbolKind kind, Container container) {
    // The map is captured by reference and must live until run() returns; the kind and the
    // container are copied into each piece.
    add_shards(map.shard_count(),
               [&map, kind, container](Collector& c, Shards shards) { c.kind_map(map, shards, kind, container); });
  }

  // The pieces added between the two calls are one source, cut at `limit`
  // records in all.
  void begin_capped() { capped_first_ = walks_.size(); }
  // Only one capped stretch is remembered; a second pair of calls would replace the first.
  void end_capped(std::size_t limit) {
    capped_last_ = walks_.size();
    limit_ = limit;
  }

  // Runs the pieces (through `run` when given) and joins their lists.
  std::vector<SymbolCandidate> run(const SymbolWalkRunner& run) {
    // Sized before the first piece starts and left at that size, so each piece writes to its own
    // element without a lock.
    lists_.resize(walks_.size());
    if (run) {
      // The runner must return only after each piece has finished, because the lists are read
      // right after it.
      run(walks_);
    } else {
      for (const auto& walk : walks_) walk();
    }
    std::size_t total = 0;
    for (const auto& list : lists_) total += list.size();
    std::vector<SymbolCandidate> out;
    out.reserve(total);
    std::size_t capped = 0;
    for (std::size_t slot = 0; slot < lists_.size(); ++slot) {
      auto& list = lists_[slot];
      auto end = list.end();
      if (slot >= capped_first_ && slot < capped_last_) {
        // The inner min keeps the subtraction from going below zero. With a limit of 100 and lists
        // of 60, 70 and 5 records, the pieces give 60, 40 and 0.
        const std::size_t take = std::min(list.size(), limit_ - std::min(limit_, capped));
        end = list.begin() + static_cast<std::ptrdiff_t>(take);
        capped += take;
      }
      // Records are moved out, which leaves the lists spent: run() gives its answer once.
      out.insert(out.end(), std::make_move_iterator(list.begin()), std::make_move_iterator(end));
    }
    return out;
  }

 private:
  const SymbolQuery& query_;
  const std::stop_token& stop_;
  std::vector<std::function<void()>> walks_;
  std::vector<std::vector<SymbolCandidate>> lists_;
  std::size_t capped_first_ = 0;
  std::size_t capped_last_ = 0;
  std::size_t limit_ = 0;
};

}  // namespace

// The order of the calls below is the order of the sources in the answer, so moving one changes
// what the client sees first. A cancelled query returns whatever was collected up to then.
std::vector<SymbolCandidate> collect_workspace_symbols(const SymbolIndex& index, std::string_view query,
                                                       std::stop_token stop, const SymbolWalkRunner& run) {
  using std::string_view_literals::operator""sv;
  // The pieces refer to this object and to `stop` by reference; both live until run() has
  // returned.
  const SymbolQuery prepared(query);
  PieceList p(prepared, stop);
  p.kind_map(index.custom_modifiers, SymbolKind::Property, "Modifier"sv);
  p.kind_map(index.achievements, SymbolKind::Event, "Achievement"sv);
  p.kind_map(index.events, SymbolKind::Event, [](const EventRecord& r) { return quote_container(r.event_type); });
  p.kind_map(index.ideas, SymbolKind::Class, [](const IdeaRecord& r) { return quote_container(r.category); });
  p.kind_map(index.traits, SymbolKind::Struct, [](const TraitRecord& r) { return quote_container(r.label); });
  p.kind_map(index.scripted_triggers, SymbolKind::Function, "Scripted Trigger"sv);
  p.kind_map(index.scripted_effects, SymbolKind::Function, "Scripted Effect"sv);
  p.kind_map(index.scripted_localisation, SymbolKind::Function, "Scripted Localisation"sv);
  p.add_shards(index.states.shard_count(),
               [&index](Collector& c, Shards shards) { c.id_table(index.states, shards, "State", "State"); });
  // These tables are not walked by shard, so together they form a single piece.
  p.add([&index](Collector& c) { collect_map_objects(c, index.map_object_snapshots); });
  p.kind_map(index.adjacency_rules, SymbolKind::Function, "Adjacency Rule"sv);
  p.add_shards(index.strategic_regions.shard_count(), [&index](Collector& c, Shards shards) {
    c.id_table(index.strategic_regions, shards, "Strategic Region", "Strategic Region");
  });
  // Only the localisation pieces may be added before end_capped; another source placed in between
  // would share their limit.
  p.begin_capped();
  p.add_shards(index.localisation_keys.shard_count(),
               [&index](Collector& c, Shards shards) { c.localisation(index.localisation_keys, shards); });
  p.end_capped(MAX_LOC_SYMBOL_RESULTS);
  p.kind_map(index.ideologies, SymbolKind::Enum, "Ideology"sv);
  p.kind_map(index.sub_ideologies, SymbolKind::EnumMember,
             [](const SubIdeologyRecord& r) { return fmt::format("Sub-Ideology ({})", r.parent.view()); });
  p.kind_map(index.sprites, SymbolKind::Constant, "Sprite"sv);
  p.kind_map(index.characters, SymbolKind::Struct, "Character"sv);
  p.kind_map(index.leader_abilities, SymbolKind::Function, "Leader Ability"sv);
  p.kind_map(index.portraits, SymbolKind::Enum, "Portrait"sv);
  // Colour codes are named by a label, not by their key.
  p.add_shards(index.text_colours.shard_count(), [&index](Collector& c, Shards shards) {
    for (std::size_t shard = shards.first; shard < shards.last && !c.stopped(); ++shard) {
      index.text_colours.for_each_in_shard(shard, [&](const SharedStr& key, const LayeredValue<TextColorRecord>& value) {
        // The query is tested against the key alone, so the words and numbers of the label below
        // cannot be searched. Key "R" with 255, 0, 0 is shown as "§R — RGB(255, 0, 0)".
        if (!c.matches(key.view())) return;
        const TextColorRecord& r = value.current();
        c.layer(fmt::format("\xC2\xA7{} \xE2\x80\x94 RGB({}, {}, {})", key.view(), r.r, r.g, r.b), SymbolKind::Constant,
                "Color Code", r.file, r.range);
      });
    }
  });
  p.add_shards(index.variable_occurrences.shard_count(),
               [&index](Collector& c, Shards shards) { c.variables(index.variable_occurrences, shards); });
  p.kind_map(index.sounds, SymbolKind::Event, "Sound"sv);
  p.kind_map(index.sound_effects, SymbolKind::Event, "Sound Effect"sv);
  p.kind_map(index.sound_falloffs, SymbolKind::Event, "Sound Falloff"sv);
  p.kind_map(index.sound_categories, SymbolKind::Event, "Sound Category"sv);
  p.kind_map(index.technologies, SymbolKind::Object, "Technology"sv);
  p.kind_map(index.technology_categories, SymbolKind::Namespace, [](const TechnologyTagRecord& r) {
    return std::string(r.is_folder != 0 ? "Technology Folder" : "Technology Category");
  });
  p.kind_map(index.unit_types, SymbolKind::Class,
             [](const UnitTypeRecord& r) { return fmt::format("Unit Type ({})", r.group.value_or("unknown")); });
  return p.run(run);
}

// Lists each file once, in the order of first appearance. Candidates with a line location or
// without a file are left out, as neither needs a line index.
std::vector<std::string> files_to_index(std::span<const SymbolCandidate> candidates) {
  std::vector<std::string> out;
  // The views point into the candidates' own path texts, which stay unchanged during the loop; the
  // result holds copies, so it can outlive them.
  absl::flat_hash_set<std::string_view, PathTextHash, PathTextEq> seen;
  for (const SymbolCandidate& c : candidates) {
    if (c.line_location || c.file.empty()) continue;
    if (seen.insert(c.file.view()).second) out.emplace_back(c.file.view());
  }
  return out;
}

namespace {

// Calls `emit(candidate, uri, range)` for each candidate that gets a
// location, in order.
template <class Emit>
void for_each_location(std::vector<SymbolCandidate>& candidates, const LineIndexCache& lines, Emit&& emit) {
  // Used for a file with no index in the cache, so that its candidates still get a range instead
  // of being dropped.
  const LineIndex empty_text{std::string_view()};
  // One URI per file: the same path always gives the same text.
  absl::flat_hash_map<std::string_view, std::optional<std::string>, PathTextHash, PathTextEq> uris;
  for (SymbolCandidate& c : candidates) {
    if (c.file.empty()) continue;  // built in: no file to point at
    // The keys are views of the candidates' paths, so `emit` may move the name and the container
    // away but must leave `file` alone. A path without a URI is remembered too, and its later
    // candidates are dropped without a second try.
    auto [it, fresh] = uris.try_emplace(c.file.view());
    if (fresh) it->second = symbol_location_uri(c.file.view());
    if (!it->second) continue;
    Range range;
    if (c.line_location) {
      range = Range{Position{c.range.start_line, c.range.start_col}, Position{c.range.end_line, c.range.end_col}};
    } else {
      const auto found = lines.find(c.file.view());
      range = (found == lines.end() || !found->second ? empty_text : *found->second).to_lsp_range(c.range);
    }
    emit(c, *it->second, range);
  }
}

}  // namespace

std::vector<SymbolInformation> locate_workspace_symbols(std::vector<SymbolCandidate> candidates,
                                                        const LineIndexCache& lines) {
  std::vector<SymbolInformation> out;
  out.reserve(candidates.size());
  for_each_location(candidates, lines, [&](SymbolCandidate& c, const std::string& uri, const Range& range) {
    // Each candidate is emitted at most once, so its texts can be moved out; the URI is shared by
    // all candidates of the file and has to be copied.
    out.push_back(SymbolInformation{std::move(c.name), c.kind, Location{uri, range}, std::move(c.container)});
  });
  return out;
}

std::string workspace_symbols_json(std::vector<SymbolCandidate> candidates, const LineIndexCache& lines) {
  // Room for every record at once, so the text is never copied to grow.
  std::size_t room = 2;
  // A 3-byte name, a 5-byte container and a 20-byte path reserve 3 + 5 + 40 + 160 = 208 bytes. The
  // path counts twice because percent-encoding can lengthen it.
  for (const SymbolCandidate& c : candidates) room += c.name.size() + c.container.size() + 2 * c.file.size() + 160;
  std::string out;
  out.reserve(room);
  out += '[';
  for_each_location(candidates, lines, [&](const SymbolCandidate& c, const std::string& uri, const Range& range) {
    // The length tells whether a record was already written. Testing for the first candidate would
    // fail, since candidates without a location are skipped and would leave a stray comma.
    if (out.size() > 1) out += ',';
    append_symbol_information_json(out, c.name, c.kind, uri, range, c.container);
  });
  out += ']';
  return out;
}

std::vector<SymbolInformation> query_workspace_symbols(std::string_view query, const SymbolIndex& index) {
  std::vector<SymbolCandidate> candidates = collect_workspace_symbols(index, query);
  LineIndexCache lines;
  // The cache must be filled before locating, which only looks files up and reads nothing from
  // disk.
  for (const std::string& file : files_to_index(candidates)) cached_line_index(lines, file);
  return locate_workspace_symbols(std::move(candidates), lines);
}

}  // namespace qmk
