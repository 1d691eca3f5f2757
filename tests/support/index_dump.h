/*
 * Turns a SymbolIndex into lines of text that can be compared between runs. The constructor does
 * the work: dump() walks the index in a fixed sequence and hands each part to the helper for its
 * shape, which appends to `out`. Records become text in record_text(), which asks at compile time
 * which fields a type has, so one template serves many record types. index_dump_lines() then adds
 * the messages that DumpMessages gathered during the scan, which must be over by then.
 */
#pragma once

// The index in a sorted text form: every name of every map with its layers
// in layer order (file, root, range and the record's main fields), the
// occurrence lists, the reverse file maps, the graphs, the sets and the
// published lists. Two builds that index alike print the same lines. Shared
// by bench/index_dump and the test that compares a fixture's scan with a
// checked-in dump.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "index/reverse_file_maps.h"
#include "index/scan_roots.h"
#include "index/symbol_index.h"
#include "scanner/scan_messages.h"

namespace qmk::test {

// The index is read in the constructor alone and no reference to it is kept, so later changes to
// the index do not reach the lines. A map added to SymbolIndex stays out of the text until dump()
// gets a call for it.
class IndexDump {
 public:
  // `roots` in layer order name each layer's root.
  IndexDump(const SymbolIndex& index, std::vector<std::string> roots) : roots(std::move(roots)) { dump(index); }
  // The reference points into this object, so a caller with a temporary dump must copy the lines
  // in the same statement, as index_dump_lines() does.
  const std::vector<std::string>& lines() const { return out; }

 private:
  // Must be set before dump() runs, since root_of() looks up the file of a record here.
  std::vector<std::string> roots;
  std::vector<std::string> out;

  // A file for which no root is found gets "-", so its line is still written and keeps its shape.
  std::string root_of(std::string_view file) {
    const auto r = root_index_of_path(roots, file);
    return r ? std::to_string(*r) : "-";
  }

  static std::string range_text(const LineColRange& r) {
    return fmt::format("{}:{}-{}:{}", r.start_line, r.start_col, r.end_line, r.end_col);
  }

  // An empty list prints as "[]", which keeps it apart from a field the record type does not have,
  // for which nothing is printed.
  template <class T>
  static std::string list_text(const std::vector<T>& items) {
    return fmt::format("[{}]", fmt::join(items, ","));
  }

  // The fields of a record that tell two extractions apart, beside its file.
  template <class R>
  static std::string record_text(const R& r) {
    // The tests below are settled at compile time for each record type, and a field the type lacks
    // adds nothing. Renaming a field in a record therefore drops it from the dump without a
    // compile error, so the name has to be changed here too. Each piece starts with its own space,
    // which layer_text() relies on.
    std::string s;
    if constexpr (requires { r.name; }) s += fmt::format(" name={}", r.name);
    if constexpr (requires { r.range; }) s += " " + range_text(r.range);
    if constexpr (requires { r.label; }) s += " label=" + r.label;
    if constexpr (requires { r.category; }) s += fmt::format(" category={}", r.category);
    if constexpr (requires { r.event_type; }) s += " type=" + r.event_type;
    if constexpr (requires { r.triggered_events; }) s += " fires=" + list_text(r.triggered_events);
    if constexpr (requires { r.texture_file; }) s += " texture=" + r.texture_file;
    if constexpr (requires { r.audio_file; }) s += " audio=" + r.audio_file;
    // The test asks only whether the field exists; a record type whose `parent` has no view() does
    // not compile here.
    if constexpr (requires { r.parent; }) s += fmt::format(" parent={}", r.parent.view());
    if constexpr (requires { r.sub_ideologies; }) s += " subs=" + list_text(r.sub_ideologies);
    if constexpr (requires { r.path; }) s += " path=" + list_text(r.path);
    if constexpr (requires { r.tag; }) s += " tag=" + r.tag;
    // Only the number of roles is printed, so a role swapped for another does not show.
    if constexpr (requires { r.roles; }) s += fmt::format(" roles={}", r.roles.size());
    // `is_global` answers for `scope` as well: a type with the first field must also have the
    // second.
    if constexpr (requires { r.is_global; }) s += fmt::format(" global={} scope={}", r.is_global, static_cast<int>(r.scope));
    if constexpr (requires { r.id; }) s += fmt::format(" id={}", r.id);
    // Printed as the number of the enumerator, so reordering the enum changes the dump although
    // the index holds the same roles.
    if constexpr (requires { r.role; }) s += fmt::format(" role={}", static_cast<int>(r.role));
    if constexpr (requires { r.provinces; }) s += " provinces=" + list_text(r.provinces);
    return s;
  }

  // Chosen over the template for a LocEntry, because a plain function wins when both match equally
  // well. An entry without a version prints "version=-".
  static std::string record_text(const LocEntry& e) {
    return fmt::format(" key={} {} version={} text={} col={}", e.key.view(), range_text(e.key_range),
                       e.version.value_or("-"), e.text, e.text_column);
  }

  template <class R>
  std::string layer_text(const R& r) {
    // No space stands before the last field because record_text() brings its own. A record named x
    // in a.txt under root 0, with only a name and a range, gives "a.txt root 0 name=x 1:2-1:5".
    return fmt::format("{} root {}{}", r.file.view(), root_of(r.file.view()), record_text(r));
  }

  static std::string key_text(const SharedStr& k) { return std::string(k.view()); }
  // Where numbers are sorted after they became text, as in by_file() and set(), 10 comes before 9;
  // numbered() sorts the keys themselves and puts 9 first.
  static std::string key_text(std::uint32_t k) { return std::to_string(k); }

  // Strings compare by their characters and other keys by their own "<". Two SharedStr arguments
  // pick the first overload, as it is no template.
  struct KeyLess {
    bool operator()(const SharedStr& a, const SharedStr& b) const { return a.view() < b.view(); }
    template <class T>
    bool operator()(const T& a, const T& b) const { return a < b; }
  };

  template <class Map>
  static std::vector<typename Map::key_type> sorted_keys(const Map& map) {
    // Works on a copy, so the map keeps its own order. The helpers that walk a map by key come
    // through here; set() sorts its finished texts instead.
    auto keys = map.keys();
    std::sort(keys.begin(), keys.end(), KeyLess{});
    return keys;
  }

  // Every name with its layers in layer order.
  template <class R>
  void kind(const char* label, const KindMap<R>& map) {
    // Written for an empty map too, so a kind that lost all its names shows as "count 0" rather
    // than vanishing.
    out.push_back(fmt::format("{} count {}", label, map.size()));
    for (const auto& name : sorted_keys(map)) {
      // Held in a variable because the loop below does not keep a temporary behind layers() alive
      // in standards before C++23. It is used without a test since the name was just listed by the
      // same map, so the index must not change during the dump.
      const auto value = map.get(name);
      // Starts again for each name, so "#1" is the second layer of that name.
      std::size_t i = 0;
      for (const R& layer : value->layers())
        out.push_back(fmt::format("{} {} #{} {}", label, name.view(), i++, layer_text(layer)));
    }
  }

  // Every name with its occurrences in stored order.
  template <class R>
  void occurrences(const char* label, const OccurrenceMap<R>& map) {
    out.push_back(fmt::format("{} count {}", label, map.size()));
    for (const auto& name : sorted_keys(map)) {
      std::size_t i = 0;
      const auto list = map.get(name);
      // The list is left unsorted on purpose of comparison: the same occurrences stored in another
      // order give a different dump.
      for (const R& o : *list) out.push_back(fmt::format("{} {} #{} {}", label, name.view(), i++, layer_text(o)));
    }
  }

  // Maps from a key to one record.
  template <class K, class R>
  void numbered(const char* label, const ShardedMap<K, R>& map) {
    out.push_back(fmt::format("{} count {}", label, map.size()));
    for (const auto& key : sorted_keys(map)) {
      // Three shapes of value are told apart in this order: one with a `file` prints like a layer,
      // one with layers() prints a line for each layer, and what remains must be something fmt can
      // format itself.
      if constexpr (requires(const R& r) { r.file; })
        out.push_back(fmt::format("{} {} {}", label, key_text(key), layer_text(*map.get(key))));
      else if constexpr (requires(const R& r) { r.layers(); }) {
        const auto value = map.get(key);
        // These lines carry no "#" number, unlike those of kind(); the order of the layers shows
        // only in the order of the lines.
        for (const auto& layer : value->layers())
          out.push_back(fmt::format("{} {} {}", label, key_text(key), layer_text(layer)));
      }
      else
        out.push_back(fmt::format("{} {} {}", label, key_text(key), *map.get(key)));
    }
  }

  // Reverse file maps: the names of each file, sorted (their order is the
  // map's iteration order).
  template <class V>
  void by_file(const char* label, const ShardedMap<SharedStr, std::vector<V>>& map) {
    out.push_back(fmt::format("{} count {}", label, map.size()));
    for (const auto& file : sorted_keys(map)) {
      std::vector<std::string> texts;
      const auto names = map.get(file);
      for (const auto& n : *names) texts.push_back(key_text(n));
      // Sorting does not remove repeats, so a name listed twice for a file appears twice.
      std::sort(texts.begin(), texts.end());
      out.push_back(fmt::format("{} {} {}", label, file.view(), list_text(texts)));
    }
  }

  template <class K>
  void set(const char* label, const ShardedSet<K>& s) {
    std::vector<std::string> texts;
    for (const auto& k : s.keys()) {
      // A key made of two strings is joined with "|", so the pair (a, b) prints as "a|b".
      if constexpr (requires { k.first; })
        texts.push_back(fmt::format("{}|{}", k.first.view(), k.second.view()));
      else
        texts.push_back(key_text(k));
    }
    std::sort(texts.begin(), texts.end());
    // Counted from the texts gathered above, so the number matches the lines that follow.
    out.push_back(fmt::format("{} count {}", label, texts.size()));
    for (const auto& t : texts) out.push_back(fmt::format("{} {}", label, t));
  }

  // Writes no count line, so an empty graph leaves no trace. Both directions are walked by their
  // own keys: an edge from a to b gives "a -> [b]" in the first loop and "b <- [a]" in the second,
  // and one that is recorded on one side only stands without its partner.
  void graph(const char* label, const ReferenceGraph& g) {
    for (const auto& from : sorted_keys(g.forward)) {
      // A copy, so sorting the neighbours leaves the graph as it is.
      auto to = g.outgoing(from);
      std::sort(to.begin(), to.end());
      out.push_back(fmt::format("{} {} -> {}", label, from, list_text(to)));
    }
    for (const auto& to : sorted_keys(g.reverse)) {
      auto from = g.incoming(to);
      std::sort(from.begin(), from.end());
      out.push_back(fmt::format("{} {} <- {}", label, to, list_text(from)));
    }
  }

  template <class R, class Fn>
  void list(const char* label, const SnapshotCell<std::vector<R>>& cell, Fn&& fields) {
    const auto items = cell.load();
    // A cell without a list and a list without items look the same in the dump: neither gives a
    // line.
    if (!items) return;
    std::size_t i = 0;
    // Items keep their published order, and the number gives the place, so one item added at the
    // front changes the lines of those behind it.
    for (const R& r : *items) out.push_back(fmt::format("{} #{} {} {}", label, i++, r.file.view(), fields(r)));
  }

  // The labels and the order of the calls are part of the compared text. Renaming a label or
  // moving a call changes the dump although the index is the same, and a checked-in dump then has
  // to be made anew.
  void dump(const SymbolIndex& ix) {
    kind("unit_type", ix.unit_types);
    kind("loc", ix.localisation_keys);
    kind("scripted_trigger", ix.scripted_triggers);
    kind("scripted_effect", ix.scripted_effects);
    kind("ideology", ix.ideologies);
    kind("sub_ideology", ix.sub_ideologies);
    kind("trait", ix.traits);
    kind("sprite", ix.sprites);
    kind("idea", ix.ideas);
    kind("character", ix.characters);
    occurrences("variable", ix.variable_occurrences);
    occurrences("event_target", ix.event_targets);
    numbered("province", ix.provinces);
    kind("custom_modifier", ix.custom_modifiers);
    kind("decision", ix.decisions);
    set("decision_category", ix.decision_categories);
    numbered("modifier_mapping", ix.modifier_mappings);
    numbered("modifier_format", ix.modifier_formats);
    kind("event", ix.events);
    graph("event_call", ix.event_calls);
    graph("technology_link", ix.technology_links);
    kind("focus", ix.national_focuses);
    kind("music_asset", ix.music_assets);
    kind("music_station", ix.music_stations);
    kind("song", ix.songs);
    kind("sound", ix.sounds);
    kind("sound_effect", ix.sound_effects);
    kind("sound_falloff", ix.sound_falloffs);
    kind("sound_category", ix.sound_categories);
    kind("building", ix.buildings);
    kind("resource", ix.resources);
    kind("state_category", ix.state_categories);
    kind("achievement", ix.achievements);
    kind("leader_ability", ix.leader_abilities);
    kind("ace_modifier", ix.ace_modifiers);
    kind("ai_strategy_plan", ix.ai_strategy_plans);
    kind("ai_area", ix.ai_areas);
    kind("continent", ix.continents);
    kind("portrait", ix.portraits);
    kind("scripted_loc", ix.scripted_localisation);
    kind("adjacency_rule", ix.adjacency_rules);
    numbered("strategic_region", ix.strategic_regions);
    numbered("strategic_region_layer", ix.strategic_region_layers);
    kind("terrain", ix.terrain);
    kind("bop", ix.balance_of_power);
    kind("text_colour", ix.text_colours);
    kind("country_tag", ix.country_tags);
    kind("country_tag_alias", ix.country_tag_aliases);
    kind("technology", ix.technologies);
    kind("technology_tag", ix.technology_categories);
    numbered("state", ix.states);
    kind("division_template", ix.division_templates);
    kind("fleet", ix.fleets);
    kind("event_namespace", ix.event_namespaces);
    kind("ignored_loc_key", ix.ignored_localisation_keys);

    // The prefix keeps these lines apart from those of the kind with the same label above. A
    // reverse map that fell out of step with its kind shows here even when the kind itself prints
    // the same.
    by_file("by_file event_namespace", ix.event_namespaces_by_file);
    by_file("by_file loc", ix.localisation_keys_by_file);
    by_file("by_file unit_type", ix.unit_types_by_file);
    by_file("by_file scripted_trigger", ix.scripted_triggers_by_file);
    by_file("by_file scripted_effect", ix.scripted_effects_by_file);
    by_file("by_file ideology", ix.ideologies_by_file);
    by_file("by_file sub_ideology", ix.sub_ideologies_by_file);
    by_file("by_file trait", ix.traits_by_file);
    by_file("by_file sprite", ix.sprites_by_file);
    by_file("by_file idea", ix.ideas_by_file);
    by_file("by_file character", ix.characters_by_file);
    by_file("by_file custom_modifier", ix.custom_modifiers_by_file);
    by_file("by_file decision", ix.decisions_by_file);
    by_file("by_file decision_category", ix.decision_categories_by_file);
    by_file("by_file event", ix.events_by_file);
    by_file("by_file focus", ix.national_focuses_by_file);
    by_file("by_file music_asset", ix.music_assets_by_file);
    by_file("by_file music_station", ix.music_stations_by_file);
    by_file("by_file song", ix.songs_by_file);
    by_file("by_file sound", ix.sounds_by_file);
    by_file("by_file sound_effect", ix.sound_effects_by_file);
    by_file("by_file sound_falloff", ix.sound_falloffs_by_file);
    by_file("by_file sound_category", ix.sound_categories_by_file);
    by_file("by_file building", ix.buildings_by_file);
    by_file("by_file resource", ix.resources_by_file);
    by_file("by_file state_category", ix.state_categories_by_file);
    by_file("by_file achievement", ix.achievements_by_file);
    by_file("by_file leader_ability", ix.leader_abilities_by_file);
    by_file("by_file ace_modifier", ix.ace_modifiers_by_file);
    by_file("by_file ai_strategy_plan", ix.ai_strategy_plans_by_file);
    by_file("by_file ai_area", ix.ai_areas_by_file);
    by_file("by_file portrait", ix.portraits_by_file);
    by_file("by_file scripted_loc", ix.scripted_localisation_by_file);
    by_file("by_file country_tag", ix.country_tags_by_file);
    by_file("by_file strategic_region", ix.strategic_regions_by_file);
    by_file("by_file terrain", ix.terrain_by_file);
    by_file("by_file bop", ix.balance_of_power_by_file);
    by_file("by_file division_template", ix.division_templates_by_file);
    by_file("by_file fleet", ix.fleets_by_file);
    by_file("by_file text_colour", ix.text_colours_by_file);
    by_file("by_file country_tag_alias", ix.country_tag_aliases_by_file);
    by_file("by_file technology", ix.technologies_by_file);
    by_file("by_file technology_tag", ix.technology_categories_by_file);
    by_file("by_file continent", ix.continents_by_file);
    by_file("by_file adjacency_rule", ix.adjacency_rules_by_file);
    by_file("by_file variable", ix.variables_by_file);
    by_file("by_file event_target", ix.event_targets_by_file);
    by_file("by_file ignored_loc_key", ix.ignored_localisation_keys_by_file);

    // Without a loaded list even the count line is left out, so "count 0" means that a list is
    // there and is empty.
    if (const auto dup = ix.duplicate_loc_keys.load()) {
      std::vector<std::string> texts;
      for (const auto& [language, key] : *dup) texts.push_back(fmt::format("{}|{}", language.view(), key.view()));
      std::sort(texts.begin(), texts.end());
      out.push_back(fmt::format("duplicate_loc count {}", texts.size()));
      for (const auto& t : texts) out.push_back("duplicate_loc " + t);
    }
    for (const auto& file : sorted_keys(ix.loc_file_keys)) {
      // Copied whole, so nothing refers to the result of get() after this statement. A file
      // without keys still prints its language and "[]".
      const auto keys = *ix.loc_file_keys.get(file);
      std::vector<std::string> texts;
      for (const auto& k : keys.keys) texts.emplace_back(k.view());
      // The order of one file's keys is the parser's map order.
      std::sort(texts.begin(), texts.end());
      out.push_back(fmt::format("loc_file {} {} {}", file.view(), keys.language.view(), list_text(texts)));
    }
    set("loc_game_pair", ix.duplicate_loc_key_exemptions);
    set("known_file", ix.known_files);
    set("bad_bom", ix.bad_bom_files);
    set("hidden_file", ix.hidden_files);

    if (const auto defines = ix.defines_snapshot.load()) {
      std::vector<std::string> texts;
      for (const auto& [k, v] : *defines) texts.push_back(fmt::format("define {} {}", k, v));
      // Sorted apart from `out` and appended afterwards, since sorting `out` itself would mix up
      // the sections already written.
      std::sort(texts.begin(), texts.end());
      out.insert(out.end(), texts.begin(), texts.end());
    }
    const MapObjectSnapshots& m = ix.map_object_snapshots;
    // list() writes the label, number and file, so these functions give only the fields of their
    // own record. The line comes last in each of them and tells apart two rows of a file with
    // equal values.
    list("supply_node", m.supply_nodes, [](const auto& r) { return fmt::format("{} {} {}", r.level, r.province, r.line); });
    list("railway", m.railways,
         [](const auto& r) { return fmt::format("{} {} {}", r.level, list_text(r.provinces), r.line); });
    list("map_building", m.map_buildings, [](const auto& r) {
      return fmt::format("{} {} {} {} {} {} {} {}", r.building, r.x, r.y, r.z, r.rotation, r.state, r.sea_province, r.line);
    });
    list("unit_stack", m.unit_stacks, [](const auto& r) {
      return fmt::format("{} {} {} {} {} {} {} {}", r.x, r.y, r.z, r.rotation, r.offset, r.province, r.stack_type, r.line);
    });
    list("weather_position", m.weather_positions,
         [](const auto& r) { return fmt::format("{} {} {} {} {} {}", r.size, r.x, r.y, r.z, r.region, r.line); });
    list("adjacency", m.adjacencies, [](const auto& r) {
      return fmt::format("{} {} {} {} {} {}", r.adjacency_type, r.rule, r.from, r.to, r.through, r.line);
    });
  }
};

// Keeps the lines a scan logs.
class DumpMessages final : public ScanMessageSink {
 public:
  void log(MessageType type, std::string_view text) override {
    // The type stands in front as a number, so a message that keeps its words but changes its type
    // gives a different line.
    lines.push_back(fmt::format("{} {}", static_cast<int>(type), text));
  }
  void show(MessageType, std::string_view) override {}
  std::vector<std::string> lines;
};

// The dump of `index`, then the lines of the scan, without their order
// (tasks finish in any order) and without the times they show.
inline std::vector<std::string> index_dump_lines(const SymbolIndex& index, std::vector<std::string> roots,
                                                 const DumpMessages& messages) {
  std::vector<std::string> out = IndexDump(index, std::move(roots)).lines();
  // Matches a number with its unit directly behind it and a word boundary after that: "12.5ms"
  // becomes "<time>", while "12 files" and "3sprites" stay as they are.
  const std::regex duration(R"([0-9]+(\.[0-9]+)?(ns|µs|us|ms|s)\b)");
  std::vector<std::string> logged;
  for (const std::string& line : messages.lines) logged.push_back(std::regex_replace(line, duration, "<time>"));
  // Sorting has to come after the times are replaced. Of "read 9ms b" and "read 10ms a" the second
  // would sort first by its digits, and other times could turn them round; with "<time>" in both,
  // the order rests on a and b alone.
  std::sort(logged.begin(), logged.end());
  for (const std::string& line : logged) out.push_back("log " + line);
  return out;
}

}  // namespace qmk::test
