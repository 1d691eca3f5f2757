#include "features/symbols/workspace_symbols.h"

#include <absl/container/flat_hash_set.h>
#include <fmt/format.h>
#include <unicode/uchar.h>

#include <type_traits>
#include <utility>

#include "features/symbols/symbol_query.h"
#include "index/symbol_index.h"
#include "utils/unicode.h"

namespace qmk {
namespace {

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

// Appends the candidates of one source. `matches(text)` is the query test.
class Collector {
 public:
  Collector(std::string_view query, std::stop_token stop, std::vector<SymbolCandidate>& out)
      : query_(query), stop_(std::move(stop)), out_(out) {}

  bool matches(std::string_view candidate) const { return query_.matches(candidate); }
  // Checked between shards and sources: a cancelled query stops there.
  bool stopped() const { return stop_.stop_requested(); }

  void layer(std::string name, SymbolKind kind, std::string container, const SharedStr& file,
             const LineColRange& range) {
    out_.push_back(SymbolCandidate{std::move(name), kind, std::move(container), file, range, false});
  }

  void line(std::string name, std::string container, const SharedStr& file, std::uint32_t line) {
    out_.push_back(SymbolCandidate{std::move(name), SymbolKind::Object, std::move(container), file,
                                   LineColRange{line, 0, line, 100}, true});
  }

  // A name-keyed map: tested against the key. The container is a fixed text
  // or `container(layer)` of the layer in force.
  template <class Map, class Container>
  void kind_map(const Map& map, SymbolKind kind, const Container& container) {
    using Record = typename Map::Record;
    for (std::size_t shard = 0; shard < map.shard_count() && !stopped(); ++shard) {
      map.for_each_in_shard(shard, [&](const SharedStr& key, const LayeredValue<Record>& value) {
        if (!matches(key.view())) return;
        const Record& current = value.current();
        std::string text;
        if constexpr (std::is_invocable_v<const Container&, const Record&>)
          text = container(current);
        else
          text = std::string(container);
        layer(std::string(key.view()), kind, std::move(text), current.file, current.range);
      });
    }
  }

  // Localisation keys, cut at MAX_LOC_SYMBOL_RESULTS records.
  void localisation(const KindMap<LocEntry>& map) {
    std::size_t count = 0;
    for (std::size_t shard = 0; shard < map.shard_count() && count < MAX_LOC_SYMBOL_RESULTS && !stopped(); ++shard) {
      map.for_each_in_shard(shard, [&](const SharedStr& key, const LayeredValue<LocEntry>& value) {
        if (count >= MAX_LOC_SYMBOL_RESULTS || !matches(key.view())) return;
        const LocEntry& current = value.current();
        layer(std::string(key.view()), SymbolKind::String, "Localisation", current.file, current.key_range);
        ++count;
      });
    }
  }

  // States and strategic regions: the decimal id, else the name.
  template <class Map>
  void id_table(const Map& map, std::string_view label, std::string_view container) {
    for (std::size_t shard = 0; shard < map.shard_count() && !stopped(); ++shard) {
      map.for_each_in_shard(shard, [&](std::uint32_t id, const auto& record) {
        if (!matches(std::to_string(id)) && !matches(record.name)) return;
        layer(fmt::format("{} {}: {}", label, id, record.name), SymbolKind::Object, std::string(container), record.file,
              record.range);
      });
    }
  }

  void variables(const OccurrenceMap<DefinitionRecord>& map) {
    for (std::size_t shard = 0; shard < map.shard_count() && !stopped(); ++shard) {
      map.for_each_in_shard(shard, [&](const SharedStr& key, const std::vector<DefinitionRecord>& occurrences) {
        if (occurrences.empty() || !matches(key.view())) return;
        const DefinitionRecord& first = occurrences.front();
        layer(std::string(key.view()), SymbolKind::Variable, "Variable", first.file, first.range);
      });
    }
  }

 private:
  SymbolQuery query_;
  std::stop_token stop_;
  std::vector<SymbolCandidate>& out_;
};

void collect_map_objects(Collector& c, const MapObjectSnapshots& snapshots) {
  if (c.stopped()) return;
  const auto supply_nodes = snapshots.supply_nodes.load();
  for (const SupplyNodeRecord& r : *supply_nodes) {
    std::string label = fmt::format("Supply Node in Province {}", r.province);
    if (c.matches(label)) c.line(std::move(label), "Supply Node", r.file, r.line);
  }
  const auto railways = snapshots.railways.load();
  if (c.matches("railway"))
    for (const RailwayRecord& r : *railways) c.line(fmt::format("Railway (Lvl {})", r.level), "Railway", r.file, r.line);
  const auto buildings = snapshots.map_buildings.load();
  for (const MapBuildingRecord& r : *buildings) {
    if (!c.matches(r.building) && !c.matches(std::to_string(r.state))) continue;
    c.line(fmt::format("Building '{}' in State {}", r.building, r.state), "Map Building", r.file, r.line);
  }
  const auto stacks = snapshots.unit_stacks.load();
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
    if (!every_adjacency && !c.matches(std::to_string(r.from)) && !c.matches(std::to_string(r.to))) continue;
    c.line(fmt::format("Adjacency ({}) {} <-> {}", r.adjacency_type, r.from, r.to), "Adjacency", r.file, r.line);
  }
}

}  // namespace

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

std::vector<SymbolCandidate> collect_workspace_symbols(const SymbolIndex& index, std::string_view query,
                                                       std::stop_token stop) {
  std::vector<SymbolCandidate> out;
  Collector c(query, std::move(stop), out);

  c.kind_map(index.custom_modifiers, SymbolKind::Property, "Modifier");
  c.kind_map(index.achievements, SymbolKind::Event, "Achievement");
  c.kind_map(index.events, SymbolKind::Event, [](const EventRecord& r) { return quote_container(r.event_type); });
  c.kind_map(index.ideas, SymbolKind::Class, [](const IdeaRecord& r) { return quote_container(r.category); });
  c.kind_map(index.traits, SymbolKind::Struct, [](const TraitRecord& r) { return quote_container(r.label); });
  c.kind_map(index.scripted_triggers, SymbolKind::Function, "Scripted Trigger");
  c.kind_map(index.scripted_effects, SymbolKind::Function, "Scripted Effect");
  c.kind_map(index.scripted_localisation, SymbolKind::Function, "Scripted Localisation");
  c.id_table(index.states, "State", "State");
  collect_map_objects(c, index.map_object_snapshots);
  c.kind_map(index.adjacency_rules, SymbolKind::Function, "Adjacency Rule");
  c.id_table(index.strategic_regions, "Strategic Region", "Strategic Region");
  c.localisation(index.localisation_keys);
  c.kind_map(index.ideologies, SymbolKind::Enum, "Ideology");
  c.kind_map(index.sub_ideologies, SymbolKind::EnumMember,
             [](const SubIdeologyRecord& r) { return fmt::format("Sub-Ideology ({})", r.parent.view()); });
  c.kind_map(index.sprites, SymbolKind::Constant, "Sprite");
  c.kind_map(index.characters, SymbolKind::Struct, "Character");
  c.kind_map(index.leader_abilities, SymbolKind::Function, "Leader Ability");
  c.kind_map(index.portraits, SymbolKind::Enum, "Portrait");
  // Colour codes are named by a label, not by their key.
  for (std::size_t shard = 0; shard < index.text_colours.shard_count() && !c.stopped(); ++shard) {
    index.text_colours.for_each_in_shard(shard, [&](const SharedStr& key, const LayeredValue<TextColorRecord>& value) {
      if (!c.matches(key.view())) return;
      const TextColorRecord& r = value.current();
      c.layer(fmt::format("\xC2\xA7{} \xE2\x80\x94 RGB({}, {}, {})", key.view(), r.r, r.g, r.b), SymbolKind::Constant,
              "Color Code", r.file, r.range);
    });
  }
  c.variables(index.variable_occurrences);
  c.kind_map(index.sounds, SymbolKind::Event, "Sound");
  c.kind_map(index.sound_effects, SymbolKind::Event, "Sound Effect");
  c.kind_map(index.sound_falloffs, SymbolKind::Event, "Sound Falloff");
  c.kind_map(index.sound_categories, SymbolKind::Event, "Sound Category");
  c.kind_map(index.technologies, SymbolKind::Object, "Technology");
  c.kind_map(index.technology_categories, SymbolKind::Namespace, [](const TechnologyTagRecord& r) {
    return std::string(r.is_folder != 0 ? "Technology Folder" : "Technology Category");
  });
  c.kind_map(index.unit_types, SymbolKind::Class,
             [](const UnitTypeRecord& r) { return fmt::format("Unit Type ({})", r.group.value_or("unknown")); });
  return out;
}

std::vector<std::string> files_to_index(std::span<const SymbolCandidate> candidates) {
  std::vector<std::string> out;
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
  const LineIndex empty_text{std::string_view()};
  // One URI per file: the same path always gives the same text.
  absl::flat_hash_map<std::string_view, std::optional<std::string>, PathTextHash, PathTextEq> uris;
  for (SymbolCandidate& c : candidates) {
    if (c.file.empty()) continue;  // built in: no file to point at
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
    out.push_back(SymbolInformation{std::move(c.name), c.kind, Location{uri, range}, std::move(c.container)});
  });
  return out;
}

std::string workspace_symbols_json(std::vector<SymbolCandidate> candidates, const LineIndexCache& lines) {
  // Room for every record at once, so the text is never copied to grow.
  std::size_t room = 2;
  for (const SymbolCandidate& c : candidates) room += c.name.size() + c.container.size() + 2 * c.file.size() + 160;
  std::string out;
  out.reserve(room);
  out += '[';
  for_each_location(candidates, lines, [&](const SymbolCandidate& c, const std::string& uri, const Range& range) {
    if (out.size() > 1) out += ',';
    append_symbol_information_json(out, c.name, c.kind, uri, range, c.container);
  });
  out += ']';
  return out;
}

std::vector<SymbolInformation> query_workspace_symbols(std::string_view query, const SymbolIndex& index) {
  std::vector<SymbolCandidate> candidates = collect_workspace_symbols(index, query);
  LineIndexCache lines;
  for (const std::string& file : files_to_index(candidates)) cached_line_index(lines, file);
  return locate_workspace_symbols(std::move(candidates), lines);
}

}  // namespace qmk
