/*
 * Checks that an index updated file by file ends up equal to one built afresh from the final
 * files. Two seeded random tests do this: one walks over real files and compares with a full scan
 * through ReaderDump, the other feeds texts for paths that need not exist and compares through
 * canonical_dump. Two fixed tests follow variables and duplicate localisation keys from a full
 * scan through later updates. The scan roots are global, so each test sets them before it fills an
 * index and clears them at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "index/scan_roots.h"
#include "index/layer_fields.h"
#include "index/symbol_index.h"
#include "parser/parser.h"
#include "index/reverse_file_maps.h"
#include "scanner/full_scan.h"
#include "scanner/incremental_update.h"
#include "scanner/scan_files.h"
#include "support/temp_tree.h"

namespace qmk {
namespace {

// A small workspace: each path has a few texts it can hold.
struct FixtureFile {
  // The prefix marks the root: "/qmk_g/" is the game and "/qmk_w/" the workspace. on_disk_path
  // relies on both being the same length.
  std::string path;
  // Needs at least one entry, because the tests pick with random() % texts.size(). An empty string
  // is a file that exists and defines nothing, which is not the same as a deleted file.
  std::vector<std::string> texts;
};

std::vector<FixtureFile> fixture_files() {
  // These paths are handed to the index as text and not read from disk. The same names recur on
  // purpose, both across roots and within one, so that removing one definition has to leave the
  // others in place.
  return {
      {"/qmk_g/events/a.txt",
       {"country_event = { id = ev.1 immediate = { country_event = ev.2 } }",
        "country_event = { id = ev.1 } country_event = { id = ev.3 option = { country_event = ev.1 } }"}},
      {"/qmk_w/events/b.txt",
       {"country_event = { id = ev.1 immediate = { country_event = ev.4 } }", "country_event = { id = ev.5 }", ""}},
      {"/qmk_g/common/ideas/a.txt",
       {"ideas = { country = { i1 = { } i2 = { } } } set_variable = { v1 = 1 }", "ideas = { country = { i2 = { } } }"}},
      {"/qmk_w/common/ideas/b.txt",
       {"ideas = { country = { i2 = { } i3 = { } } } set_variable = { v1 = 2 }", "set_variable = { v2 = 1 }"}},
      {"/qmk_w/common/technologies/t.txt",
       {"technologies = { t1 = { path = { leads_to_tech = t2 } } }", "technologies = { t2 = { } }"}},
      {"/qmk_g/common/technologies/t.txt", {"technologies = { t1 = { path = { leads_to_tech = t3 } } }"}},
      {"/qmk_w/map/strategicregions/1.txt",
       {"strategic_region = { id = 1 name = A }", "strategic_region = { id = 2 name = B }"}},
      // One record per id: a lower root's region that a later root's file
      // replaced cannot come back without reading the file again.
      {"/qmk_g/map/strategicregions/1.txt", {"strategic_region = { id = 3 name = G }"}},
      {"/qmk_w/common/decisions/categories/c.txt", {"cat_a = { } cat_b = { }", "cat_b = { }"}},
      {"/qmk_g/common/decisions/categories/c.txt", {"cat_b = { }", "cat_c = { }"}},
      {"/qmk_w/common/unit_leader/t.txt", {"leader_traits = { brave = { } }", "leader_traits = { calm = { } }"}},
      {"/qmk_g/common/country_leader/t.txt", {"leader_traits = { brave = { } }"}},
      {"/qmk_w/common/ideologies/i.txt",
       {"ideologies = { f = { types = { s1 = { } } } }", "ideologies = { g = { types = { s1 = { } s2 = { } } } }"}},
      {"/qmk_g/common/ideologies/i.txt", {"ideologies = { f = { types = { s1 = { } } } }"}},
      {"/qmk_w/music/m.txt", {"music_station = \"r\" music = { song = \"a\" }", "music = { song = \"b\" }"}},
      {"/qmk_w/sound/s.asset", {"sound = { name = \"s1\" file = \"a.wav\" }", "category = { name = \"c1\" }"}},
  };
}

std::string root_tag(const std::vector<std::string>& roots, std::string_view file) {
  // Gives "0" for a file in the first root, "1" for the second, and "-" for a path outside the
  // roots.
  auto r = root_index_of_path(roots, file);
  return r ? std::to_string(*r) : "-";
}

// Every layer as name|file, sorted, and the root of each name's current layer:
// the order of layers of one root depends on the order of updates.
template <class R>
void dump_layers(std::vector<std::string>& out, const char* map_name, const KindMap<R>& map,
                 const std::vector<std::string>& roots) {
  // With idea i2 in both roots this gives "ideas i2 /qmk_g/common/ideas/a.txt", "ideas i2
  // /qmk_w/common/ideas/b.txt" and "ideas current i2 root 1".
  for (const SharedStr& name : map.keys()) {
    auto value = map.get(name);
    if (!value) continue;
    for (const R& layer : value->layers())
      out.push_back(std::string(map_name) + " " + std::string(name.view()) + " " + std::string(layer.file.view()));
    out.push_back(std::string(map_name) + " current " + std::string(name.view()) + " root " +
                  root_tag(roots, value->current().file.view()));
  }
}

void dump_graph(std::vector<std::string>& out, const char* graph_name, const ReferenceGraph& graph,
                const std::vector<std::string>& names) {
  // Prints edges just for the names it is given, so the caller has to pass each source whose edges
  // should be compared.
  for (const std::string& name : names)
    for (const std::string& to : graph.outgoing(name)) out.push_back(std::string(graph_name) + " " + name + " " + to);
}

std::vector<std::string> canonical_dump(const SymbolIndex& index) {
  // The roots are read from the global setting, so a dump is meaningful only while the roots used
  // for the updates are still set.
  const std::vector<std::string> roots = scan_roots();
  std::vector<std::string> out;
  dump_layers(out, "events", index.events, roots);
  dump_layers(out, "ideas", index.ideas, roots);
  dump_layers(out, "technologies", index.technologies, roots);
  dump_layers(out, "traits", index.traits, roots);
  dump_layers(out, "ideologies", index.ideologies, roots);
  dump_layers(out, "sub_ideologies", index.sub_ideologies, roots);
  dump_layers(out, "stations", index.music_stations, roots);
  dump_layers(out, "songs", index.songs, roots);
  dump_layers(out, "sounds", index.sounds, roots);
  dump_layers(out, "sound_categories", index.sound_categories, roots);
  std::vector<std::string> event_names, tech_names;
  for (const auto& n : index.events.keys()) event_names.emplace_back(n.view());
  for (const auto& n : index.technologies.keys()) tech_names.emplace_back(n.view());
  // Sources are taken from the graph as well as from the definitions. An edge left behind by an
  // event that is no longer defined would otherwise not be printed.
  for (const auto& n : index.event_calls.forward.keys()) event_names.push_back(n);
  for (const auto& n : index.technology_links.forward.keys()) tech_names.push_back(n);
  dump_graph(out, "calls", index.event_calls, event_names);
  dump_graph(out, "links", index.technology_links, tech_names);
  for (std::uint32_t id : index.strategic_regions.keys())
    out.push_back("region " + std::to_string(id) + " " + std::string(index.strategic_regions.get(id)->file.view()));
  for (const SharedStr& c : index.decision_categories.keys()) out.push_back("category " + std::string(c.view()));
  // value_or returns the vector by value, so the range loop keeps it alive; a name without a value
  // counts as having no occurrences.
  for (const SharedStr& v : index.variable_occurrences.keys())
    for (const auto& occurrence : index.variable_occurrences.get(v).value_or(std::vector<VariableRecord>{}))
      out.push_back("variable " + std::string(v.view()) + " " + std::string(occurrence.file.view()));
  std::sort(out.begin(), out.end());
  // Names gathered from both the definitions and the graph print their edges twice, so repeats are
  // dropped. This also means that the dump cannot tell one occurrence of a variable in a file from
  // two.
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// For scans whose messages are not under test.
class NoMessages final : public ScanMessageSink {
 public:
  void log(MessageType, std::string_view) override {}
  void show(MessageType, std::string_view) override {}
};

// The index the start-up scan builds from the files on disk.
void full_scan_of(SymbolIndex& index, const std::vector<std::string>& roots) {
  // The index may already hold an earlier scan: the duplicate key test calls this twice on the
  // same one.
  const ScanFileMap files = collect_scan_files(roots, SCAN_EXTENSIONS, nullptr, {});
  ThreadScanExecutor executor(2);
  NoMessages messages;
  run_full_scan(index, FullScanInput{roots, true, &files, {}, {}}, executor, messages);
  // Runs after the scan, since it builds on what the scan stored. Later updates and purges use the
  // reverse maps to find what a file had contributed, so without this step old records could stay
  // behind.
  rebuild_file_index(index);
}

// The fixture's paths moved below a real folder, so the full scan can read them.
std::string on_disk_path(const std::string& base, const std::string& path) {
  // Both prefixes have seven characters, which substr(7) removes: with base "/tmp/x",
  // "/qmk_g/events/a.txt" becomes "/tmp/x/g/events/a.txt". A path without the game prefix goes
  // below "/w/".
  return base + (path.starts_with("/qmk_g/") ? "/g/" : "/w/") + path.substr(7);
}

// A workspace over a game with a file of (nearly) every kind, several of
// them at the same place in both roots or defining the same names in two
// files of one root, of one folder or of folders the scan reads in turn.
std::vector<FixtureFile> scanned_fixture_files() {
  // When adding a file, consider which case it brings. With /common/buildings/a.txt in both roots,
  // the workspace file hides the game's even when its text is empty, and deleting it has to bring
  // the game's back. Names such as i2, s1 or brave sit in several files, so the order of their
  // layers is tested too.
  return {
      {"/qmk_g/events/a.txt",
       {"add_namespace = ev country_event = { id = ev.1 immediate = { country_event = ev.2 } }",
        "country_event = { id = ev.1 } country_event = { id = ev.3 option = { country_event = ev.1 } }"}},
      {"/qmk_w/events/b.txt",
       {"add_namespace = ev country_event = { id = ev.1 immediate = { country_event = ev.4 } }",
        "country_event = { id = ev.5 }", ""}},
      {"/qmk_w/events/a.txt", {"country_event = { id = ev.6 }", "country_event = { id = ev.2 }"}},
      {"/qmk_g/common/scripted_effects/a.txt", {"shared_effect = { } game_effect = { }", "game_effect = { }"}},
      {"/qmk_w/common/scripted_effects/b.txt", {"shared_effect = { }", "# override removed"}},
      {"/qmk_w/common/scripted_effects/c.txt", {"shared_effect = { } mod_effect = { }", "mod_effect = { }"}},
      {"/qmk_g/common/scripted_triggers/t.txt", {"shared_trigger = { }", ""}},
      {"/qmk_w/common/scripted_triggers/t.txt", {"shared_trigger = { } other_trigger = { }"}},
      {"/qmk_g/common/ideas/a.txt",
       {"ideas = { country = { i1 = { } i2 = { } } } set_variable = { v1 = 1 }", "ideas = { country = { i2 = { } } }"}},
      {"/qmk_w/common/ideas/b.txt",
       {"ideas = { country = { i2 = { } i3 = { } } } set_variable = { v1 = 2 }", "set_variable = { v2 = 1 }"}},
      {"/qmk_w/common/ideas/c.txt",
       {"ideas = { country = { i2 = { } } } save_event_target_as = t1", "ideas = { country = { i1 = { } } }"}},
      {"/qmk_w/common/technologies/t.txt",
       {"technologies = { t1 = { path = { leads_to_tech = t2 } } }", "technologies = { t2 = { } }"}},
      {"/qmk_g/common/technologies/t.txt", {"technologies = { t1 = { path = { leads_to_tech = t3 } } }"}},
      {"/qmk_g/common/technologies/u.txt", {"technologies = { t4 = { path = { leads_to_tech = t1 } } }", ""}},
      {"/qmk_w/map/strategicregions/1.txt",
       {"strategic_region = { id = 1 name = A }", "strategic_region = { id = 2 name = B }"}},
      {"/qmk_g/map/strategicregions/1.txt", {"strategic_region = { id = 3 name = G }"}},
      {"/qmk_g/map/strategicregions/2.txt",
       {"strategic_region = { id = 1 name = G1 }", "strategic_region = { id = 2 name = G2 }"}},
      {"/qmk_w/common/decisions/categories/c.txt", {"cat_a = { } cat_b = { }", "cat_b = { }"}},
      {"/qmk_g/common/decisions/categories/c.txt", {"cat_b = { }", "cat_c = { }"}},
      {"/qmk_g/common/decisions/d.txt", {"cat_b = { dec_1 = { } dec_2 = { } }", "cat_c = { dec_2 = { } }"}},
      {"/qmk_w/common/decisions/d2.txt", {"cat_a = { dec_1 = { } }", ""}},
      {"/qmk_w/common/unit_leader/t.txt", {"leader_traits = { brave = { } }", "leader_traits = { calm = { } }"}},
      {"/qmk_g/common/country_leader/t.txt", {"leader_traits = { brave = { } }"}},
      {"/qmk_w/common/ideologies/i.txt",
       {"ideologies = { f = { types = { s1 = { } } } }", "ideologies = { g = { types = { s1 = { } s2 = { } } } }"}},
      {"/qmk_g/common/ideologies/i.txt", {"ideologies = { f = { types = { s1 = { } } } }"}},
      {"/qmk_g/common/ideologies/j.txt", {"ideologies = { g = { types = { s3 = { } } } }", ""}},
      {"/qmk_w/common/national_focus/f.txt",
       {"focus_tree = { focus = { id = fo_1 } focus = { id = fo_2 } }", "focus_tree = { focus = { id = fo_2 } }"}},
      {"/qmk_g/common/national_focus/f.txt", {"focus_tree = { focus = { id = fo_1 } }"}},
      {"/qmk_g/common/national_focus/g.txt", {"focus_tree = { focus = { id = fo_1 } }", ""}},
      {"/qmk_w/common/characters/c.txt", {"characters = { ch_1 = { } }", "characters = { ch_2 = { } }"}},
      {"/qmk_g/common/characters/c2.txt", {"characters = { ch_1 = { } ch_2 = { } }"}},
      {"/qmk_w/common/country_tags/t.txt", {"AAA = \"countries/a.txt\"", "BBB = \"countries/b.txt\""}},
      {"/qmk_g/common/country_tags/t.txt", {"AAA = \"countries/a.txt\" CCC = \"countries/c.txt\""}},
      {"/qmk_g/common/country_tags/u.txt", {"BBB = \"countries/b.txt\"", ""}},
      {"/qmk_w/music/m.txt", {"music_station = \"r\" music = { song = \"a\" }", "music = { song = \"b\" }"}},
      {"/qmk_g/music/m2.txt", {"music = { song = \"a\" }"}},
      {"/qmk_w/sound/s.asset", {"sound = { name = \"s1\" file = \"a.wav\" }", "category = { name = \"c1\" }"}},
      {"/qmk_g/sound/s2.asset", {"sound = { name = \"s1\" file = \"b.wav\" }"}},
      {"/qmk_g/localisation/a_l_english.yml", {"l_english:\n K1:0 \"a\"\n K2:0 \"b\"\n", "l_english:\n K2:0 \"b\"\n"}},
      {"/qmk_w/localisation/b_l_english.yml", {"l_english:\n K1:0 \"w\"\n", "l_english:\n K3:0 \"w\"\n"}},
      {"/qmk_w/localisation/c_l_english.yml", {"l_english:\n K1:0 \"c\"\n K3:0 \"c\"\n", "l_english:\n"}},
      {"/qmk_g/localisation/ignored_loc_keys.txt", {"g.1.t\ng.2.t\n", "g.2.t\n"}},
      {"/qmk_w/localisation/ignored_loc_keys.txt", {"w.1.t\n", "w.1.t\ng.1.t\n"}},
      {"/qmk_g/history/units/a.txt", {"division_template = { name = \"Inf\" }", "division_template = { name = \"Mil\" }"}},
      {"/qmk_w/history/units/b.txt", {"division_template = { name = \"Inf\" }", ""}},
      {"/qmk_w/common/scripted_effects/d.txt",
       {"tmpl_effect = { division_template = { name = \"Mil\" } }", "tmpl_effect = { }"}},
      {"/qmk_g/common/scientist_traits/t.txt", {"sci_a = { } sci_b = { }", "sci_b = { }"}},
      {"/qmk_w/common/scientist_traits/t.txt", {"sci_b = { }"}},
      {"/qmk_w/history/general/c.txt",
       {"generate_character = { token_base = gen_a advisor = { slot = s } }", "generate_character = { token_base = ch_1 }"}},
      {"/qmk_w/events/c.txt",
       {"add_namespace = ev country_event = { id = ev.1 immediate = { country_event = ev.6 } }", "add_namespace = ev"}},
      {"/qmk_w/common/achievements/a.txt", {"ach_1 = { ribbon = { } }", "ach_2 = { possible = { } }"}},
      {"/qmk_w/common/achievements/b.txt", {"ach_1 = { possible = { } } ach_2 = { possible = { } }"}},
      {"/qmk_w/common/modifiers/z.txt", {"mod_1 = { army_morale_factor = 0.1 }", ""}},
      {"/qmk_w/common/dynamic_modifiers/a.txt", {"mod_1 = { army_morale_factor = 0.2 }", "mod_2 = { }"}},
      {"/qmk_w/common/continuous_focus/a.txt",
       {"continuous_focus_palette = { focus = { id = fo_1 } }", "continuous_focus_palette = { focus = { id = fo_2 } }"}},
      {"/qmk_w/common/traits/x.txt", {"leader_traits = { brave = { } calm = { } }", ""}},
      {"/qmk_w/common/scientist_traits/a.txt", {"brave = { }", "sci_b = { }"}},
      {"/qmk_w/common/country_tags/a.txt", {"BBB = \"countries/b.txt\"", "AAA = \"countries/a.txt\""}},
      {"/qmk_w/common/countries/colors.txt", {"AAA = { color = rgb { 1 2 3 } } BBB = { color = rgb { 4 5 6 } }", ""}},
      {"/qmk_w/history/countries/AAA - Aland.txt", {"capital = 1"}},
      {"/qmk_w/localisation/replace/a_l_english.yml", {"l_english:\n K1:0 \"r\"\n", "l_english:\n K2:0 \"r\"\n"}},
      {"/qmk_w/sound/a.asset", {"sound = { name = \"s1\" file = \"c.wav\" } falloff = { name = f1 }", ""}},
      {"/qmk_w/dlc/d1/sound/a.asset",
       {"sound = { name = \"s1\" file = \"d.wav\" } falloff = { name = f1 } category = { name = \"c1\" }"}},
      {"/qmk_w/history/units/a2.txt",
       {"division_template = { name = \"Inf\" } units = { fleet = { name = \"F1\" naval_base = 1 } }", ""}},
      {"/qmk_w/history/units/c.txt", {"units = { fleet = { name = \"F1\" naval_base = 2 } }"}},
      {"/qmk_w/common/national_focus/t.txt",
       {"focus_tree = { focus = { id = fo_3 completion_reward = { division_template = { name = \"Mil\" } } } }"}},
      {"/qmk_w/common/buildings/a.txt", {"buildings = { b_1 = { max_level = 1 } }", ""}},
      {"/qmk_w/common/buildings/b.txt", {"buildings = { b_1 = { max_level = 2 } }"}},
      {"/qmk_g/common/buildings/a.txt", {"buildings = { b_1 = { max_level = 3 } }"}},
      {"/qmk_w/interface/a.gfx", {"spriteTypes = { spriteType = { name = GFX_a texturefile = a.dds } }", ""}},
      {"/qmk_w/interface/b.gfx", {"spriteTypes = { spriteType = { name = GFX_a texturefile = b.dds } }"}},
      {"/qmk_w/common/scripted_localisation/a.txt", {"defined_text = { name = T1 }", ""}},
      {"/qmk_w/common/scripted_localisation/b.txt", {"defined_text = { name = T1 }"}},
      {"/qmk_w/common/units/a.txt", {"sub_units = { u_1 = { } }"}},
      {"/qmk_w/common/units/b.txt", {"sub_units = { u_1 = { } }", ""}},
      {"/qmk_w/music/a.asset", {"music = { name = \"tr\" file = \"a.ogg\" }"}},
      {"/qmk_w/music/b.asset", {"music = { name = \"tr\" file = \"b.ogg\" }", ""}},
  };
}

// Files the editor opens as script documents, whose edits reach the index
// with their parse; localisation files count only when saved.
bool takes_edits(const std::string& path) { return path.ends_with(".txt"); }

// Everything a reader can see, with file keys made relative to `base`:
// every name of every kind with the files of its layers in layer order (so
// the definition in force too); the graphs, regions, decision categories,
// variables, event targets, localisation keys and duplicate sets.
class ReaderDump {
 public:
  // Builds all lines here, so the dump is a snapshot and keeps no link to the index. Compared with
  // canonical_dump it is stricter: a name's layers stand on one line in their order, and repeated
  // lines are kept, so a changed order or a doubled record makes a difference. A new kind in the
  // index has to be added here to be covered.
  ReaderDump(const SymbolIndex& index, std::string base) : base_(std::move(base)) {
    layers("events", index.events);
    layers("event_namespaces", index.event_namespaces);
    layers("scripted_effects", index.scripted_effects);
    layers("scripted_triggers", index.scripted_triggers);
    layers("ideas", index.ideas);
    layers("technologies", index.technologies);
    layers("decisions", index.decisions);
    layers("traits", index.traits);
    layers("ideologies", index.ideologies);
    layers("sub_ideologies", index.sub_ideologies);
    layers("focuses", index.national_focuses);
    layers("characters", index.characters);
    layers("country_tags", index.country_tags);
    layers("stations", index.music_stations);
    layers("songs", index.songs);
    layers("sounds", index.sounds);
    layers("sound_categories", index.sound_categories);
    layers("localisation", index.localisation_keys);
    layers("ignored_localisation", index.ignored_localisation_keys);
    layers("division_templates", index.division_templates);
    layers("fleets", index.fleets);
    layers("achievements", index.achievements);
    layers("custom_modifiers", index.custom_modifiers);
    layers("scripted_localisation", index.scripted_localisation);
    layers("buildings", index.buildings);
    layers("resources", index.resources);
    layers("state_categories", index.state_categories);
    layers("continents", index.continents);
    layers("country_tag_aliases", index.country_tag_aliases);
    layers("leader_abilities", index.leader_abilities);
    layers("ai_strategy_plans", index.ai_strategy_plans);
    layers("ai_areas", index.ai_areas);
    layers("music_assets", index.music_assets);
    layers("sound_effects", index.sound_effects);
    layers("sound_falloffs", index.sound_falloffs);
    layers("portraits", index.portraits);
    layers("sprites", index.sprites);
    layers("terrain", index.terrain);
    layers("balance_of_power", index.balance_of_power);
    layers("unit_types", index.unit_types);
    layers("technology_categories", index.technology_categories);
    graph("calls", index.event_calls);
    graph("links", index.technology_links);
    // The region in force and the full list of layers are stored apart, so both are printed; an
    // update that changed one and not the other would show.
    for (std::uint32_t id : index.strategic_regions.keys())
      if (auto region = index.strategic_regions.get(id))
        add("region " + std::to_string(id) + " current " + file(region->file));
    for (std::uint32_t id : index.strategic_region_layers.keys()) {
      std::string files;
      if (auto value = index.strategic_region_layers.get(id))
        for (const auto& layer : value->layers()) files += " " + file(layer.file);
      add("region " + std::to_string(id) + files);
    }
    for (const SharedStr& c : index.decision_categories.keys()) add("category " + std::string(c.view()));
    occurrences("variable", index.variable_occurrences);
    occurrences("event_target", index.event_targets);
    // The snapshot pointer may be null when nothing has been stored, and then no line is added.
    if (auto duplicates = index.duplicate_loc_keys.load())
      for (const auto& [language, key] : *duplicates)
        add("duplicate " + std::string(language.view()) + ":" + std::string(key.view()));
    // missing_from needs sorted input.
    std::sort(lines_.begin(), lines_.end());
  }
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  void add(std::string line) { lines_.push_back(std::move(line)); }
  // Turns "/tmp/x/g/events/a.txt" into "/g/events/a.txt" for base "/tmp/x", which keeps failure
  // output short. A key outside the base is printed whole.
  std::string file(const SharedStr& key) const {
    std::string_view k = key.view();
    if (k.starts_with(base_)) k.remove_prefix(base_.size());
    return std::string(k);
  }
  template <class R>
  void layers(const char* kind, const KindMap<R>& map) {
    // One line per name, such as "ideas i2 /g/common/ideas/a.txt /w/common/ideas/b.txt". A name
    // whose value has no layers left would still give a line with the bare name, so such remains
    // are noticed.
    for (const SharedStr& name : map.keys()) {
      auto value = map.get(name);
      if (!value) continue;
      std::string files;
      for (const R& layer : value->layers()) files += " " + file(layer_file(layer));
      add(std::string(kind) + " " + std::string(name.view()) + files);
    }
  }
  void graph(const char* label, const ReferenceGraph& g) {
    // The edges are read from both directions and printed the same way, from source to target. An
    // edge present in both maps gives two equal lines; if one map lacks it there is one line, and
    // the comparison reports the difference.
    for (const std::string& from : g.forward.keys())
      for (const std::string& to : g.outgoing(from)) add(std::string(label) + " " + from + " " + to);
    for (const std::string& to : g.reverse.keys())
      for (const std::string& from : g.incoming(to)) add(std::string(label) + " " + from + " " + to);
  }
  template <class R>
  void occurrences(const char* label, const OccurrenceMap<R>& map) {
    // One line per occurrence, with repeats kept, so a variable counted twice for a file is
    // noticed.
    for (const SharedStr& name : map.keys())
      for (const R& r : map.get(name).value_or(std::vector<R>{}))
        add(std::string(label) + " " + std::string(name.view()) + " " + file(r.file));
  }

  std::string base_;
  std::vector<std::string> lines_;
};

// The lines of `a` missing from `b`, for a readable failure.
std::vector<std::string> missing_from(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<std::string> out;
  // Both inputs must be sorted. Repeats count: a line that is twice in a and once in b is returned
  // once.
  std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(out));
  return out;
}

// One walk: its seed, its length, and whether every step deletes a file.
struct Walk {
  // The seed fixes the starting files and the steps, so a failing case can be run again from its
  // name.
  unsigned seed;
  // Counts attempts: a step that does not fit the state of the chosen file changes nothing but is
  // still used up.
  int steps;
  bool deletions_only;
};

std::string walk_name(const ::testing::TestParamInfo<Walk>& info) {
  // The test library requires unique names of letters, digits and underscores. Seeds repeat
  // between the groups, so the kind and the length are part of the name, as in
  // "Mixed200StepsSeed1" and "Deleting8StepsSeed1".
  return (info.param.deletions_only ? "Deleting" : "Mixed") + std::to_string(info.param.steps) + "Steps" + "Seed" +
         std::to_string(info.param.seed);
}

std::vector<Walk> walks() {
  std::vector<Walk> out;
  // Six steps touch at most six files, so nearly all records are still those the full scan stored.
  // The 200-step walks below come back to the same files, so updates then build on earlier
  // updates. In all there are 40 + 12 + 12 = 64 walks.
  for (unsigned seed = 1; seed <= 40; ++seed) out.push_back({seed, 6, false});
  for (unsigned seed = 1; seed <= 12; ++seed) out.push_back({seed, 200, false});
  for (unsigned seed = 1; seed <= 12; ++seed) out.push_back({seed, 8, true});
  return out;
}

class WalkMatchesFreshScan : public ::testing::TestWithParam<Walk> {
 protected:
  // Runs after a failed test as well, so the roots of one tree do not reach the next test.
  void TearDown() override { set_scan_roots({}); }
};

// From a full scan of an arbitrary set of the fixture's files, random
// editor and disk steps (edits of open documents, saves, closes, creations,
// changes and deletions, each on disk before the index hears of it) end
// where a fresh full scan of the final texts does: the open documents'
// editor texts and the disk files of the rest. Files at the same place in
// both roots hide the game's.
TEST_P(WalkMatchesFreshScan, RandomStepsMatchAFullScanOfTheFinalFiles) {
  const Walk walk = GetParam();
  test::TempTree tree;
  const std::vector<std::string> roots = {tree.key() + "/g", tree.key() + "/w"};
  // The random choice may leave a root without files; the folders are made first so that both
  // roots exist anyway.
  tree.make_dir("g");
  tree.make_dir("w");
  set_scan_roots(roots);
  std::vector<FixtureFile> files = scanned_fixture_files();
  for (FixtureFile& f : files) f.path = on_disk_path(tree.key(), f.path);
  // The extra 1 skips the slash after the tree's key: "/tmp/x/g/events/a.txt" becomes
  // "g/events/a.txt", the form that tree.write takes.
  const auto relative = [&](const std::string& path) { return path.substr(tree.key().size() + 1); };
  // The standard fixes this engine's output for a given seed. Taking the remainder, instead of
  // using a library distribution, keeps a walk the same on each platform.
  std::mt19937 random(walk.seed);
  // The model of what should count: disk mirrors the files in the tree, and open holds the
  // editor's texts, which take precedence over disk for the same path.
  std::map<std::string, std::string> disk, open;
  // Every file for a quarter of the seeds, a random half otherwise.
  const bool all_files = random() % 4 == 0;
  for (const FixtureFile& f : files) {
    if (!all_files && random() % 2 == 0) continue;
    disk[f.path] = f.texts[random() % f.texts.size()];
    tree.write(relative(f.path), disk[f.path]);
  }
  // From here on this index hears of changes through single updates and purges and is not scanned
  // again.
  SymbolIndex incremental;
  full_scan_of(incremental, roots);

  // Changes the real file and the model together; telling the index is left to the caller, since a
  // save and an outside change reach it through different calls.
  const auto write_disk = [&](const std::string& path, const std::string& text) {
    tree.write(relative(path), text);
    disk[path] = text;
  };
  const auto remove_disk = [&](const std::string& path) {
    std::filesystem::remove(path);
    disk.erase(path);
  };
  for (int step = 0; step < walk.steps; ++step) {
    const FixtureFile& file = files[random() % files.size()];
    const std::string& text = file.texts[random() % file.texts.size()];
    const bool is_open = open.contains(file.path);
    // The value 5 falls to the default case, which deletes. Otherwise the six values are equally
    // likely, and since 3 and 4 share a case, a change on disk is twice as likely as any other
    // action.
    const unsigned action = walk.deletions_only ? 5 : random() % 6;
    switch (action) {
      case 0:  // an edit of the open document (of a file on disk)
        if (!takes_edits(file.path) || !disk.contains(file.path)) break;
        // The index gets the new text with its parse while the disk keeps the old one, so from
        // here the two may differ until a save or a close.
        update_index_for_document(incremental, file.path, text,
                                  std::make_shared<const ParsedFile>(
                                      parse_script(std::make_shared<const std::string>(text))));
        open[file.path] = text;
        break;
      case 1:  // a save: the editor's text goes to disk and to the index
        // For an open document the editor's text is saved and the text picked for this step is
        // ignored. A file that is not open is saved with the picked text, which may create it.
        write_disk(file.path, is_open ? open[file.path] : text);
        if (is_open) open[file.path] = disk[file.path];
        // A save comes without a parse, so null is passed and the text itself has to be enough.
        update_index_for_document(incremental, file.path, disk[file.path], nullptr);
        break;
      case 2:  // a close: the disk counts again
        // Unsaved edits are dropped: if the editor held text A and the disk holds B, the index
        // must go back to B.
        if (!is_open) break;
        open.erase(file.path);
        if (disk.contains(file.path))
          update_index_from_text(incremental, file.path, disk[file.path]);
        else
          purge_file_from_index(incremental, file.path);
        break;
      case 3:  // created or changed on disk by another program
      case 4:
        // While a document is open its editor text counts, so the walk makes no outside change to
        // it.
        if (is_open) break;
        write_disk(file.path, text);
        update_index_from_text(incremental, file.path, text);
        break;
      default:  // deleted on disk
        // An open document is not deleted, and a file that is not there cannot be.
        if (is_open || !disk.contains(file.path)) break;
        remove_disk(file.path);
        // The purge must do more than drop records: when /w/events/a.txt goes, /g/events/a.txt is
        // no longer hidden, and a fresh scan would read it.
        purge_file_from_index(incremental, file.path);
    }
  }
  // A fresh scan reads the disk alone, so unsaved editor texts are written out first. The
  // incremental index is not told, because it already has them.
  for (const auto& [path, text] : open) tree.write(relative(path), text);
  SymbolIndex scanned;
  full_scan_of(scanned, roots);
  // Copies the lines out of the temporary dump. Binding a reference to lines() here would leave it
  // dangling at the end of the statement.
  const std::vector<std::string> got = ReaderDump(incremental, tree.key()).lines();
  const std::vector<std::string> want = ReaderDump(scanned, tree.key()).lines();
  // Compared in both directions, so a failure prints just the lines that differ and says on which
  // side they are.
  EXPECT_EQ(missing_from(want, got), std::vector<std::string>{}) << "missing after the walk";
  EXPECT_EQ(missing_from(got, want), std::vector<std::string>{}) << "left over after the walk";
}

INSTANTIATE_TEST_SUITE_P(Walks, WalkMatchesFreshScan, ::testing::ValuesIn(walks()), walk_name);

class IncrementalMatchesFresh : public ::testing::TestWithParam<unsigned> {
 protected:
  // The folders do not have to exist, since each text is passed to the index directly. The order
  // makes the game root 0 and the workspace root 1.
  void SetUp() override { set_scan_roots({"/qmk_g", "/qmk_w"}); }
  void TearDown() override { set_scan_roots({}); }
};

TEST_P(IncrementalMatchesFresh, RandomEditsSavesCreationsAndDeletions) {
  const std::vector<FixtureFile> files = fixture_files();
  std::mt19937 random(GetParam());
  // The text each file should have in the end. A std::map iterates by path, and the rebuild at the
  // end depends on that order.
  std::map<std::string, std::string> on_disk;
  SymbolIndex incremental;
  for (std::size_t i = 0; i < files.size(); i += 2) {  // half the files exist at start
    on_disk[files[i].path] = files[i].texts[0];
    update_index_from_text(incremental, files[i].path, files[i].texts[0]);
  }
  for (int step = 0; step < 200; ++step) {
    const FixtureFile& file = files[random() % files.size()];
    const std::string& text = file.texts[random() % file.texts.size()];
    // One step in four is an edit with its save, two are changes on disk, and one is a deletion.
    switch (random() % 4) {
      case 0: {  // an edit of the open document, then its save
        auto parsed = std::make_shared<const ParsedFile>(parse_script(std::make_shared<const std::string>(text)));
        update_index_for_document(incremental, file.path, text, parsed);
        // The save repeats the same text without a parse, so the index must reach the same records
        // by either route.
        update_index_for_document(incremental, file.path, text, nullptr);
        on_disk[file.path] = text;
        break;
      }
      case 1:  // created or changed on disk
      case 2:
        update_index_from_text(incremental, file.path, text);
        on_disk[file.path] = text;
        break;
      default:  // deleted
        // The chosen file may not exist at this point, so this also tries a purge of a path that
        // the index does not hold.
        purge_file_from_index(incremental, file.path);
        on_disk.erase(file.path);
    }
  }

  // Built with one update per file and no history. What differs from the other index can therefore
  // come just from the order and number of updates, not from a difference between updating and
  // scanning.
  SymbolIndex fresh;
  for (const auto& [path, text] : on_disk)  // game paths sort before the workspace's
    update_index_from_text(fresh, path, text);
  EXPECT_EQ(canonical_dump(incremental), canonical_dump(fresh));
}

// After the start-up scan the reverse maps are complete: a file's update or
// purge finds its variables there, and a file without an entry has none.
TEST(OccurrencesAfterAFullScan, LeaveWithTheirFile) {
  test::TempTree tree;
  const std::vector<std::string> roots = {tree.key() + "/g", tree.key() + "/w"};
  // Nothing is written below "g", so the folder has to be made for the first root to exist.
  tree.make_dir("g");
  // The returned path is kept as a string because it is both the key passed to updates and the
  // file name expected in the records.
  const std::string a = tree.write("w/common/ideas/a.txt", "set_variable = { v1 = 1 }").string();
  const std::string b = tree.write("w/events/b.txt", "set_variable = { v2 = 1 }").string();
  const std::string c = tree.write("w/events/c.txt", "x = y").string();
  set_scan_roots(roots);
  SymbolIndex index;
  full_scan_of(index, roots);
  // Lists the files in which a variable occurs, one entry per occurrence, and is empty for an
  // unknown name.
  const auto files_of = [&](const char* name) {
    std::vector<std::string> out;
    for (const auto& r : index.variable_occurrences.get(name).value_or(std::vector<VariableRecord>{}))
      out.emplace_back(r.file.view());
    return out;
  };
  // Confirms that the scan itself found the variables; without that, the checks below for their
  // absence would prove nothing.
  ASSERT_EQ(files_of("v1"), std::vector<std::string>{a});
  ASSERT_EQ(files_of("v2"), std::vector<std::string>{b});

  // The file on disk still holds v1, so the result has to come from the text passed in. v1 can
  // leave only if the update finds the record that the scan made for this file.
  update_index_from_text(index, a, "set_variable = { v3 = 1 }");
  EXPECT_TRUE(files_of("v1").empty());
  EXPECT_EQ(files_of("v3"), std::vector<std::string>{a});

  std::filesystem::remove(b);
  // Unlike an update, a purge has no new text to go by, so it depends wholly on what is recorded
  // for the file.
  purge_file_from_index(index, b);
  EXPECT_TRUE(files_of("v2").empty());

  // The scan found no variable in this file, so there is nothing to withdraw and the update just
  // adds. The next update then has to find v4 under the same file.
  update_index_from_text(index, c, "set_variable = { v4 = 1 }");
  EXPECT_EQ(files_of("v4"), std::vector<std::string>{c});
  update_index_from_text(index, c, "x = y");
  EXPECT_TRUE(files_of("v4").empty());
  // The updates of c must leave the records of a untouched.
  EXPECT_EQ(files_of("v3"), std::vector<std::string>{a});
  set_scan_roots({});
}

// The duplicate localisation pairs the start-up scan found move with later
// updates, and a second scan's files are what the next update counts.
TEST(DuplicateLocKeysAfterAFullScan, MoveWithUpdatesAndRescans) {
  test::TempTree tree;
  const std::vector<std::string> roots = {tree.key() + "/w"};
  const std::string a = tree.write("w/localisation/a_l_english.yml", "l_english:\n K:0 \"a\"\n").string();
  const std::string b = tree.write("w/localisation/b_l_english.yml", "l_english:\n K:0 \"b\"\n").string();
  set_scan_roots(roots);
  SymbolIndex index;
  // Loads the snapshot anew on each call, so it shows the state after the latest update or scan.
  const auto pairs = [&] {
    std::vector<std::string> out;
    for (const auto& [language, key] : *index.duplicate_loc_keys.load())
      out.push_back(std::string(language.view()) + ":" + std::string(key.view()));
    std::sort(out.begin(), out.end());
    return out;
  };
  full_scan_of(index, roots);
  // Both files define K under l_english, which makes one pair however many files share it.
  EXPECT_EQ(pairs(), std::vector<std::string>{"l_english:K"});

  // Each text saved, then the index told.
  const auto save = [&](const std::string& path, const std::string& text) {
    tree.write(path.substr(tree.key().size() + 1), text);
    // Runs after the write, so the disk and the index agree again when save returns; the second
    // scan below relies on that for a.
    update_index_from_text(index, path, text);
  };
  // b now defines L alone, which leaves K in a as its single definition.
  save(b, "l_english:\n L:0 \"b\"\n");
  EXPECT_TRUE(pairs().empty());
  // a gains L, which b has had since the save before, so the pair appears although b is not
  // updated here.
  save(a, "l_english:\n K:0 \"a\"\n L:0 \"a\"\n");
  EXPECT_EQ(pairs(), std::vector<std::string>{"l_english:L"});

  // A second scan over changed files; the update after it counts those.
  tree.write("w/localisation/b_l_english.yml", "l_english:\n K:0 \"b\"\n L:0 \"b\"\n");
  // The index was not told of the write to b, so the scan has to pick it up. Both files now hold K
  // and L.
  full_scan_of(index, roots);
  EXPECT_EQ(pairs(), (std::vector<std::string>{"l_english:K", "l_english:L"}));
  // The update has to replace the K and L that the second scan read from b, not the lone L of the
  // earlier save. M is new and stands in one file, so it is no duplicate.
  save(b, "l_english:\n K:0 \"b\"\n L:0 \"b\"\n M:0 \"b\"\n");
  EXPECT_EQ(pairs(), (std::vector<std::string>{"l_english:K", "l_english:L"}));
  std::filesystem::remove(a);
  // With a gone, K, L and M each have one definition left, in b.
  purge_file_from_index(index, a);
  EXPECT_TRUE(pairs().empty());
  set_scan_roots({});
}

// Eight seeds of 200 steps each; the seed is passed straight to the random engine.
INSTANTIATE_TEST_SUITE_P(Seeds, IncrementalMatchesFresh, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

}  // namespace
}  // namespace qmk
