#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "index/scan_roots.h"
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
  std::string path;
  std::vector<std::string> texts;
};

std::vector<FixtureFile> fixture_files() {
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
  auto r = root_index_of_path(roots, file);
  return r ? std::to_string(*r) : "-";
}

// Every layer as name|file, sorted, and the root of each name's current layer:
// the order of layers of one root depends on the order of updates.
template <class R>
void dump_layers(std::vector<std::string>& out, const char* map_name, const KindMap<R>& map,
                 const std::vector<std::string>& roots) {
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
  for (const std::string& name : names)
    for (const std::string& to : graph.outgoing(name)) out.push_back(std::string(graph_name) + " " + name + " " + to);
}

std::vector<std::string> canonical_dump(const SymbolIndex& index) {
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
  for (const auto& n : index.event_calls.forward.keys()) event_names.push_back(n);
  for (const auto& n : index.technology_links.forward.keys()) tech_names.push_back(n);
  dump_graph(out, "calls", index.event_calls, event_names);
  dump_graph(out, "links", index.technology_links, tech_names);
  for (std::uint32_t id : index.strategic_regions.keys())
    out.push_back("region " + std::to_string(id) + " " + std::string(index.strategic_regions.get(id)->file.view()));
  for (const SharedStr& c : index.decision_categories.keys()) out.push_back("category " + std::string(c.view()));
  for (const SharedStr& v : index.variable_occurrences.keys())
    for (const auto& occurrence : index.variable_occurrences.get(v).value_or(std::vector<DefinitionRecord>{}))
      out.push_back("variable " + std::string(v.view()) + " " + std::string(occurrence.file.view()));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

// What a reader sees: every name with its current definition's file, the
// graphs, regions, categories and variables. The full scan keeps one layer
// per name where updates keep one per file, so earlier layers are left out.
template <class R>
void dump_current(std::vector<std::string>& out, const char* map_name, const KindMap<R>& map) {
  for (const SharedStr& name : map.keys())
    if (auto value = map.get(name))
      out.push_back(std::string(map_name) + " " + std::string(name.view()) + " " +
                    std::string(value->current().file.view()));
}

std::vector<std::string> visible_dump(const SymbolIndex& index) {
  std::vector<std::string> out;
  dump_current(out, "events", index.events);
  dump_current(out, "ideas", index.ideas);
  dump_current(out, "technologies", index.technologies);
  dump_current(out, "traits", index.traits);
  dump_current(out, "ideologies", index.ideologies);
  dump_current(out, "sub_ideologies", index.sub_ideologies);
  dump_current(out, "stations", index.music_stations);
  dump_current(out, "songs", index.songs);
  dump_current(out, "sounds", index.sounds);
  dump_current(out, "sound_categories", index.sound_categories);
  for (const std::string& line : canonical_dump(index))
    if (line.starts_with("calls ") || line.starts_with("links ") || line.starts_with("region ") ||
        line.starts_with("category ") || line.starts_with("variable "))
      out.push_back(line);
  std::sort(out.begin(), out.end());
  return out;
}

class NoMessages final : public ScanMessageSink {
 public:
  void log(MessageType, std::string_view) override {}
  void show(MessageType, std::string_view) override {}
};

// The index the start-up scan builds from the files on disk.
void full_scan_of(SymbolIndex& index, const std::vector<std::string>& roots) {
  const ScanFileMap files = collect_scan_files(roots, SCAN_EXTENSIONS, nullptr, {});
  ThreadScanExecutor executor(2);
  NoMessages messages;
  run_full_scan(index, FullScanInput{roots, true, &files, {}, {}}, executor, messages);
  rebuild_file_index(index);
}

// The fixture's paths moved below a real folder, so the full scan can read them.
std::string on_disk_path(const std::string& base, const std::string& path) {
  return base + (path.starts_with("/qmk_g/") ? "/g/" : "/w/") + path.substr(7);
}

class IncrementalMatchesFresh : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override { set_scan_roots({"/qmk_g", "/qmk_w"}); }
  void TearDown() override { set_scan_roots({}); }
};

TEST_P(IncrementalMatchesFresh, RandomEditsSavesCreationsAndDeletions) {
  const std::vector<FixtureFile> files = fixture_files();
  std::mt19937 random(GetParam());
  std::map<std::string, std::string> on_disk;
  SymbolIndex incremental;
  for (std::size_t i = 0; i < files.size(); i += 2) {  // half the files exist at start
    on_disk[files[i].path] = files[i].texts[0];
    update_index_from_text(incremental, files[i].path, files[i].texts[0]);
  }
  for (int step = 0; step < 200; ++step) {
    const FixtureFile& file = files[random() % files.size()];
    const std::string& text = file.texts[random() % file.texts.size()];
    switch (random() % 4) {
      case 0: {  // an edit of the open document, then its save
        auto parsed = std::make_shared<const ParsedFile>(parse_script(std::make_shared<const std::string>(text)));
        update_index_for_document(incremental, file.path, text, parsed);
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
        purge_file_from_index(incremental, file.path);
        on_disk.erase(file.path);
    }
  }

  SymbolIndex fresh;
  for (const auto& [path, text] : on_disk)  // game paths sort before the workspace's
    update_index_from_text(fresh, path, text);
  EXPECT_EQ(canonical_dump(incremental), canonical_dump(fresh));
}

// The same kind of walk under real roots, each step on disk before the index
// hears of it (as a watched-file event would come), ends where the start-up's
// full scan of the final files does: the same names, each with its current
// definition from the same root. Files at the same place in both roots hide
// the game's.
TEST_P(IncrementalMatchesFresh, RandomStepsMatchAFullScanOfTheFinalFiles) {
  test::TempTree tree;
  const std::vector<std::string> roots = {tree.key() + "/g", tree.key() + "/w"};
  tree.make_dir("g");
  tree.make_dir("w");
  set_scan_roots(roots);
  std::vector<FixtureFile> files = fixture_files();
  for (FixtureFile& f : files) f.path = on_disk_path(tree.key(), f.path);
  const auto relative = [&](const std::string& path) { return path.substr(tree.key().size() + 1); };
  std::mt19937 random(GetParam());
  // The walk starts, as the server does, from a full scan of the files there
  // at start: the reverse maps are complete from then on.
  SymbolIndex incremental;
  for (std::size_t i = 0; i < files.size(); i += 2) tree.write(relative(files[i].path), files[i].texts[0]);
  full_scan_of(incremental, roots);
  for (int step = 0; step < 200; ++step) {
    const FixtureFile& file = files[random() % files.size()];
    const std::string& text = file.texts[random() % file.texts.size()];
    if (random() % 4 == 3) {
      std::filesystem::remove(file.path);
      purge_file_from_index(incremental, file.path);
    } else {
      tree.write(relative(file.path), text);
      update_index_from_text(incremental, file.path, text);
    }
  }
  SymbolIndex scanned;
  full_scan_of(scanned, roots);
  EXPECT_EQ(visible_dump(incremental), visible_dump(scanned));
}

// After the start-up scan the reverse maps are complete: a file's update or
// purge finds its variables there, and a file without an entry has none.
TEST(OccurrencesAfterAFullScan, LeaveWithTheirFile) {
  test::TempTree tree;
  const std::vector<std::string> roots = {tree.key() + "/g", tree.key() + "/w"};
  tree.make_dir("g");
  const std::string a = tree.write("w/common/ideas/a.txt", "set_variable = { v1 = 1 }").string();
  const std::string b = tree.write("w/events/b.txt", "set_variable = { v2 = 1 }").string();
  const std::string c = tree.write("w/events/c.txt", "x = y").string();
  set_scan_roots(roots);
  SymbolIndex index;
  full_scan_of(index, roots);
  const auto files_of = [&](const char* name) {
    std::vector<std::string> out;
    for (const auto& r : index.variable_occurrences.get(name).value_or(std::vector<DefinitionRecord>{}))
      out.emplace_back(r.file.view());
    return out;
  };
  ASSERT_EQ(files_of("v1"), std::vector<std::string>{a});
  ASSERT_EQ(files_of("v2"), std::vector<std::string>{b});

  update_index_from_text(index, a, "set_variable = { v3 = 1 }");
  EXPECT_TRUE(files_of("v1").empty());
  EXPECT_EQ(files_of("v3"), std::vector<std::string>{a});

  std::filesystem::remove(b);
  purge_file_from_index(index, b);
  EXPECT_TRUE(files_of("v2").empty());

  update_index_from_text(index, c, "set_variable = { v4 = 1 }");
  EXPECT_EQ(files_of("v4"), std::vector<std::string>{c});
  update_index_from_text(index, c, "x = y");
  EXPECT_TRUE(files_of("v4").empty());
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
  const auto pairs = [&] {
    std::vector<std::string> out;
    for (const auto& [language, key] : *index.duplicate_loc_keys.load())
      out.push_back(std::string(language.view()) + ":" + std::string(key.view()));
    std::sort(out.begin(), out.end());
    return out;
  };
  full_scan_of(index, roots);
  EXPECT_EQ(pairs(), std::vector<std::string>{"l_english:K"});

  // Each text saved, then the index told.
  const auto save = [&](const std::string& path, const std::string& text) {
    tree.write(path.substr(tree.key().size() + 1), text);
    update_index_from_text(index, path, text);
  };
  save(b, "l_english:\n L:0 \"b\"\n");
  EXPECT_TRUE(pairs().empty());
  save(a, "l_english:\n K:0 \"a\"\n L:0 \"a\"\n");
  EXPECT_EQ(pairs(), std::vector<std::string>{"l_english:L"});

  // A second scan over changed files; the update after it counts those.
  tree.write("w/localisation/b_l_english.yml", "l_english:\n K:0 \"b\"\n L:0 \"b\"\n");
  full_scan_of(index, roots);
  EXPECT_EQ(pairs(), (std::vector<std::string>{"l_english:K", "l_english:L"}));
  save(b, "l_english:\n K:0 \"b\"\n L:0 \"b\"\n M:0 \"b\"\n");
  EXPECT_EQ(pairs(), (std::vector<std::string>{"l_english:K", "l_english:L"}));
  std::filesystem::remove(a);
  purge_file_from_index(index, a);
  EXPECT_TRUE(pairs().empty());
  set_scan_roots({});
}

INSTANTIATE_TEST_SUITE_P(Seeds, IncrementalMatchesFresh, ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u));

}  // namespace
}  // namespace qmk
