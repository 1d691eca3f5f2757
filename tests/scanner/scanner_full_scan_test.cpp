/*
 * Runs the full scan on fixture folders and on temporary trees, then checks the lines it logs and
 * the symbols it leaves in the index. The first two tests read one shared scan through scanned(),
 * so they must not change it; the others build their own index, sink and executor. Scan roots are
 * global state: they have to be set before files are collected and scanned, with the
 * lowest-priority root first. The later tests go down a level, to how stages fail, how a file list
 * is cut into slices, and how scan_workspace derives its roots from settings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "index/reverse_file_maps.h"
#include "index/scan_roots.h"
#include "scanner/full_scan.h"
#include "scanner/loc_loader.h"
#include "scanner/split_stage.h"
#include "support/paths.h"
#include "support/temp_tree.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

// Keeps logged lines with their type in arrival order, so a test can filter by type or compare the
// order. Tasks may log from several executor threads at once, hence the lock in log().
class LineSink final : public ScanMessageSink {
 public:
  void log(MessageType type, std::string_view text) override {
    std::lock_guard lock(mutex);
    // The view is copied into a string, so the stored line does not depend on the caller's buffer.
    lines.push_back({type, std::string(text)});
  }
  void show(MessageType, std::string_view) override {}
  // Takes no lock, so call it after the scan has returned, when no task can still be appending to
  // lines.
  std::vector<std::string> texts(MessageType type) const {
    std::vector<std::string> out;
    for (const auto& [t, text] : lines) {
      if (t == type) out.push_back(text);
    }
    return out;
  }
  std::mutex mutex;
  std::vector<std::pair<MessageType, std::string>> lines;
};

// The result is compared with the roots and file keys held in the index, so it has to be in the
// same canonical form; tests append a path such as "/events/game_events.txt" to it.
std::string fixture_root(std::string_view name) { return canonical_root((test::fixtures_dir() / "full_scan" / name).string()); }

// One scan of the game + mod fixture, shared by the tests below.
struct ScannedFixture {
  SymbolIndex index;
  LineSink sink;
  // The two roots are member initialisers, so they are ready when the constructor body reads them.
  std::string game = fixture_root("game");
  std::string mod = fixture_root("mod");

  ScannedFixture() {
    const std::vector<std::string> roots = {game, mod};
    // The order gives the priority: game is root 0 and mod is root 1, so a definition in mod wins
    // over one in game.
    set_scan_roots(roots);
    const ScanFileMap files = collect_scan_files(roots, SCAN_EXTENSIONS, nullptr, {});
    ThreadScanExecutor executor(4);
    // The file map is handed over by address and the sink by reference, so both have to outlive
    // this call; the map may go once it returns.
    run_full_scan(index, FullScanInput{roots, true, &files, {}, {}}, executor, sink);
  }
};

ScannedFixture& scanned() {
  // A function-local static is built on the first call, so the scan runs once, whichever test asks
  // first. The roots that its constructor set are not set again on later calls, and other tests
  // replace them, so readers of this fixture should not rely on scan_roots().
  static ScannedFixture fixture;
  return fixture;
}

TEST(FullScan, SendsEveryTotalLine) {
  const std::vector<std::string> info = scanned().sink.texts(MessageType::Info);
  // front() on an empty vector is undefined, so the test has to stop here when nothing was logged.
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(info.front(), "Starting localization scan in 2 roots");
  // Whole lines with their counts, the zero ones included: a kind for which the fixture has no
  // file must still report its total. Apart from the first line, order is not checked, as the
  // tasks may finish in a different order on each run.
  const std::vector<std::string> expected = {
      "Total: Loaded 2 localization keys (2 from game path)",
      "Total: Loaded 0 scripted triggers, 0 scripted effects, 0 scripted locs",
      "Total: Loaded 0 ideologies and 0 sub-ideologies",
      "Total: Loaded 1 traits",
      "Total: Loaded 0 sprite definitions",
      "Total: Loaded 1 ideas",
      "Total: Loaded 1 characters",
      "Total: Loaded 0 variables and 0 event targets",
      "Total: Loaded 2 province definitions",
      "Loaded 0 states",
      "Loaded 0 supply nodes, 0 railways",
      "Loaded 0 map buildings, 0 unit stacks, 0 weather positions",
      "Loaded 0 adjacencies, 0 adjacency rules",
      "Loaded 0 strategic regions",
      "Loaded 0 terrain categories",
      // The whole mapping table: the rows built into the program and the
      // modifiers task's own.
      "Total: Loaded 0 custom modifiers and " + std::to_string(scanned().index.modifier_mappings.size()) +
          " builtin mappings",
      "Total: Loaded 0 buildings",
      "Total: Loaded 1 decisions",
      "Total: Loaded 2 decision categories",
      "Total: Loaded 0 resources",
      "Total: Loaded 0 state categories",
      "Total: Loaded 1 achievements",
      "Total: Loaded 0 balance of power definitions",
      "Loaded game defines",
      "Total: Loaded 3 event definitions",
      "Total: Loaded 0 focus definitions",
      "Total: Loaded 0 music assets, 0 stations, and 0 songs",
      "Total: Loaded 0 sounds, 0 sound effects, 0 falloffs, and 0 categories",
      "Total: Loaded 10 abilities",
      "Total: Loaded 0 ace modifiers",
      "Total: Loaded 0 AI strategy plans",
      "Total: Loaded 0 AI areas",
      "Total: Loaded 0 continent definitions",
      "Total: Loaded 0 portrait definitions",
      "Loaded 0 country tags",
      "Total: Loaded 2 technologies",
      "Total: Loaded 0 technology tags",
      "Total: Loaded 0 color codes from interface/*.gfx",
      "Total: Loaded 0 OOB division templates and 0 fleets",
      "Total: Loaded 0 unit types from common/units",
      "Total: Loaded 0 ignored localisation keys",
  };
  // The expected mapping line above takes its number from this same table, so an empty table would
  // agree with itself. The lower bound rules that out.
  EXPECT_GT(scanned().index.modifier_mappings.size(), 1000u);
  // A multiset keeps repeats, so a total sent twice counts 2 and fails just as a missing one,
  // which counts 0.
  const std::multiset<std::string> got(info.begin(), info.end());
  for (const std::string& line : expected) EXPECT_EQ(got.count(line), 1u) << line;
  // Compares the start of a line, for lines whose tail may vary between runs, and for counting a
  // whole family of lines.
  const auto starts = [&](std::string_view prefix) {
    return std::count_if(info.begin(), info.end(), [&](const std::string& s) { return s.starts_with(prefix); });
  };
  EXPECT_EQ(starts("Loaded 3 events from 2 files in "), 1);
  // The list above holds 33 lines with this prefix. Each was found exactly once, so a count of 33
  // also shows that no unlisted total was sent.
  EXPECT_EQ(starts("Total: Loaded "), 33);
  EXPECT_TRUE(scanned().sink.texts(MessageType::Error).empty());
}

TEST(FullScan, IndexFacts) {
  SymbolIndex& index = scanned().index;
  const std::string& game = scanned().game;
  const std::string& mod = scanned().mod;

  // The workspace's file of the same key replaces the game's file whole.
  const auto idea = index.ideas.current("shared_idea");
  // The optional is dereferenced below, so a missing idea has to end the test here.
  ASSERT_TRUE(idea.has_value());
  // Both roots have common/ideas/game_ideas.txt. Had the scan read both copies, shared_idea would
  // have two layers; one layer, from mod, shows that the game's copy was left out as a file and
  // not merged name by name.
  EXPECT_EQ(index.ideas.layer_count("shared_idea"), 1u);
  EXPECT_EQ(idea->file.view(), mod + "/common/ideas/game_ideas.txt");
  EXPECT_FALSE(index.ideas.contains("game_only_idea"));
  EXPECT_FALSE(index.ideas.contains("old_folder_idea")) << "common/ideas_old is not common/ideas";
  EXPECT_TRUE(index.achievements.contains("game_achievement")) << "the game's common/achievements.txt";

  // One localisation layer per root, the game's first.
  const auto value = index.localisation_keys.get("shared_key");
  ASSERT_TRUE(value.has_value());
  std::vector<std::string> layers;
  // The two localisation files have different names, so neither hides the other and the key keeps
  // a layer from each.
  for (const LocEntry& e : value->layers()) layers.push_back(std::string(e.file.view()));
  EXPECT_EQ(layers, (std::vector<std::string>{game + "/localisation/english/game_l_english.yml",
                                               mod + "/localisation/english/mod_l_english.yml"}));
  // The current entry is the last layer, here the one from mod.
  EXPECT_EQ(index.localisation_keys.current("shared_key")->text, "Mod text");

  EXPECT_EQ(index.leader_abilities.size(), 10u) << "built-in abilities without ability files";

  // Scientist traits are traits; a character generated in history/general is a character.
  const auto trait = index.traits.current("scientist_trait_quick");
  ASSERT_TRUE(trait.has_value());
  EXPECT_EQ(trait->label, "Scientist Trait");
  const auto advisor = index.characters.current("AAA_shared_advisor");
  ASSERT_TRUE(advisor.has_value());
  // Guards roles[0] below: with no role the index would be out of range.
  ASSERT_EQ(advisor->roles.size(), 1u);
  // The token is the character's key with "_air_chief" appended, not the key itself.
  EXPECT_EQ(advisor->roles[0].idea_token, std::optional<std::string>("AAA_shared_advisor_air_chief"));

  EXPECT_TRUE(index.decision_categories.contains("game_category"));
  EXPECT_TRUE(index.decision_categories.contains("other_category"));
  EXPECT_TRUE(index.decisions.contains("game_decision"));
  EXPECT_FALSE(index.decisions.contains("other_category")) << "category files are no decision files";
  // The reverse map is keyed by the full path of the file, root included.
  EXPECT_TRUE(index.decision_categories_by_file.contains(game + "/common/decisions/categories/game_categories.txt"));

  EXPECT_EQ(index.event_calls.outgoing("game.1"), std::vector<std::string>{"game.2"}) << "a self-call adds no edge";
  std::vector<std::string> callers = index.event_calls.incoming("game.2");
  // Sorted because the order in which the graph returns callers is not what is tested.
  std::sort(callers.begin(), callers.end());
  EXPECT_EQ(callers, (std::vector<std::string>{"game.1", "mod.1"}));
  EXPECT_EQ(index.technology_links.outgoing("tech_a"), std::vector<std::string>{"tech_b"});

  EXPECT_FALSE(index.defines_snapshot.load()->empty());
  EXPECT_TRUE(index.provinces.contains(1u));
  EXPECT_TRUE(index.bad_bom_files.empty());
  EXPECT_EQ(index.modifier_mappings.get("experience_gain_air_factor"), std::optional<std::string>("experience_gain_air"));
}

struct FailureCase {
  // Completes the expected error text: "body" gives "bad body" and "store" gives "bad store".
  const char* name;
  // True throws while the stage's body runs; false lets the body return a store that throws when
  // it is called.
  bool body_throws;
};

// The keys as text: each key with its layers (file and text) in order.
template <class Each>
std::vector<std::string> loc_layer_texts(Each&& each) {
  std::vector<std::string> out;
  // The caller supplies the iteration, so one formatter serves both the index's concurrent map and
  // the loader's plain result. A key K with layers from f1 and f2 becomes "K | f1 text1 | f2
  // text2".
  each([&](const SharedStr& key, const LayeredValue<LocEntry>& value) {
    std::string text(key.view());
    for (const LocEntry& e : value.layers()) text += " | " + std::string(e.file.view()) + " " + e.text;
    out.push_back(std::move(text));
  });
  // Sorts whole keys, since the two maps iterate differently. The layers inside a line keep their
  // order, so a wrong merge order still shows as a difference.
  std::sort(out.begin(), out.end());
  return out;
}

// Renders language and key pairs as, for example, "l_english:KEY_300", sorted so that containers
// with different orders compare equal. It fits any range of pairs whose halves have view().
template <class Pairs>
std::vector<std::string> loc_pair_texts(const Pairs& pairs) {
  std::vector<std::string> out;
  for (const auto& p : pairs) out.push_back(std::string(p.first.view()) + ":" + std::string(p.second.view()));
  std::sort(out.begin(), out.end());
  return out;
}

// The scan loads and merges the localisation on several threads, shard by
// shard of the key map: it stores what the loader gives on one thread.
TEST(FullScan, LocalisationAsTheOneThreadLoaderGivesIt) {
  test::TempTree tree;
  const std::string bom = "\xEF\xBB\xBF";
  // Builds a file with the keys from..to-1: a range of 0 to 400 gives KEY_0 to KEY_399. The
  // overlaps between the ranges below create the shared keys.
  const auto loc = [&](std::string language, int from, int to, const std::string& text) {
    std::string out = bom + language + ":\n";
    for (int i = from; i < to; ++i) out += " KEY_" + std::to_string(i) + ":0 \"" + text + "\"\n";
    return out;
  };
  tree.write("g/localisation/english/a_l_english.yml", loc("l_english", 0, 400, "game a"));
  // KEY_300 to KEY_399 are also in the file above, so two files of one root define the same 100
  // keys.
  tree.write("g/localisation/english/b_l_english.yml", loc("l_english", 300, 700, "game b"));
  tree.write("g/localisation/english/replace/a_l_english.yml", loc("l_english", 100, 150, "game replace"));
  // A language header with no keys under it.
  tree.write("g/localisation/english/empty_l_english.yml", bom + "l_english:\n");
  // The header says l_german although the file name says l_english, so a language taken from the
  // name and one taken from the header would differ.
  tree.write("d/localisation/english/d_l_english.yml", loc("l_german", 350, 450, "dependency"));
  // The byte 0xFF cannot occur in UTF-8. This file's K is not among the 900 keys counted at the
  // end.
  tree.write("d/localisation/english/bad_l_english.yml", bom + "l_english:\n K:0 \"\xff\"\n");
  // substr(3) cuts off the three bytes of the byte order mark, which gives the bad_bom_files
  // comparison an entry to find.
  tree.write("w/localisation/english/w_l_english.yml", loc("l_english", 600, 900, "mod").substr(3));
  tree.write("w/localisation/english/replace/w_l_english.yml", loc("l_english", 650, 660, "mod replace"));
  const std::vector<std::string> roots = {tree.key() + "/g", tree.key() + "/d", tree.key() + "/w"};
  set_scan_roots(roots);
  // The reference result, loaded straight from the same roots without an executor.
  const LocScanResult expected = load_localisation_task(roots, true, {});

  // Each thread count gets a fresh index and sink, so nothing carries over from the run before.
  // One thread is included to tell a wrong merge from a wrong interleaving.
  for (const std::size_t threads : {std::size_t{1}, std::size_t{3}, std::size_t{8}}) {
    SymbolIndex index;
    LineSink sink;
    const ScanFileMap files = collect_scan_files(roots, SCAN_EXTENSIONS, nullptr, {});
    ThreadScanExecutor executor(threads);
    run_full_scan(index, FullScanInput{roots, true, &files, {}, {}}, executor, sink);

    EXPECT_EQ(loc_layer_texts([&](auto&& fn) {
                // Each key was just listed by keys() and the scan is over, so get() has a value to
                // dereference.
                for (const SharedStr& key : index.localisation_keys.keys()) fn(key, *index.localisation_keys.get(key));
              }),
              loc_layer_texts([&](auto&& fn) {
                for (const auto& [key, value] : expected.keys) fn(key, value);
              }))
        << threads;
    // Unlike the layers, the duplicates form a set, so they are compared without regard to order.
    EXPECT_EQ(loc_pair_texts(*index.duplicate_loc_keys.load()), loc_pair_texts(expected.duplicate_keys)) << threads;
    std::vector<std::pair<SharedStr, SharedStr>> exemptions;
    for (const auto& pair : index.duplicate_loc_key_exemptions.keys()) exemptions.push_back(pair);
    std::vector<std::pair<SharedStr, SharedStr>> game_keys;
    // The loader's game_keys must arrive in the index as the duplicate exemptions. Just the pair
    // matters; the mapped value is ignored.
    for (const auto& [pair, unit] : expected.game_keys) game_keys.push_back(pair);
    EXPECT_EQ(loc_pair_texts(exemptions), loc_pair_texts(game_keys)) << threads;
    EXPECT_EQ(index.bad_bom_files.size(), expected.notes.bad_bom_files.size()) << threads;
    EXPECT_EQ(index.loc_file_keys.size(), expected.notes.file_keys.size()) << threads;
    // The loader's lines come first, in the loader's order.
    std::vector<std::pair<MessageType, std::string>> loader_lines;
    for (const auto& m : expected.notes.messages) loader_lines.emplace_back(m.type, m.text);
    std::vector<std::pair<MessageType, std::string>> sent;
    // The sink also holds the scan's own lines. "Loaded " alone would let "Loaded 0 states"
    // through, so " keys from " is required too.
    for (const auto& line : sink.lines)
      if (line.second.starts_with("Failed to read localization") || line.second.starts_with("No keys found") ||
          (line.second.starts_with("Loaded ") && line.second.find(" keys from ") != std::string::npos))
        sent.push_back(line);
    // Neither side is sorted: the lines must come in the loader's order although several threads
    // read the files.
    EXPECT_EQ(sent, loader_lines) << threads;
  }
  // The ranges 0-399, 300-699 and 600-899 together cover KEY_0 to KEY_899, and the other files add
  // no new key. This check and the two below also make sure that the comparisons above were not
  // between empty results.
  EXPECT_EQ(expected.keys.size(), 900u);
  EXPECT_FALSE(expected.duplicate_keys.empty());
  EXPECT_EQ(expected.notes.messages.size(), 5u);
  // The roots are global, so they are cleared for later tests, which must not see this tree's
  // paths.
  set_scan_roots({});
}

TEST(RunScanStages, AFailedTaskLogsAnErrorAndTheOthersGoOn) {
  for (const FailureCase c : {FailureCase{"body", true}, FailureCase{"store", false}}) {
    LineSink sink;
    // A plain int is enough: the second increment belongs to a stage that the first store returns,
    // so the two cannot overlap.
    int stored = 0;
    std::vector<ScanStage> stages;
    // A stage has two steps: the body does the work and returns a store, and the store writes the
    // result and returns follow-up stages. Here either step can throw.
    stages.push_back(ScanStage{"broken", [&, c]() -> ScanStore {
                                 if (c.body_throws) throw std::runtime_error("bad body");
                                 return []() -> std::vector<ScanStage> { throw std::runtime_error("bad store"); };
                               }});
    stages.push_back(ScanStage{"fine", [&]() -> ScanStore {
                                 return [&]() -> std::vector<ScanStage> {
                                   ++stored;
                                   std::vector<ScanStage> next;
                                   // The follow-up stage exists only once the outer store has run,
                                   // so reaching its store proves that the scan went on past the
                                   // failure.
                                   next.push_back(ScanStage{"fine again", [&]() -> ScanStore {
                                                              return [&]() -> std::vector<ScanStage> {
                                                                ++stored;
                                                                return {};
                                                              };
                                                            }});
                                   return next;
                                 };
                               }});
    ThreadScanExecutor executor(2);
    const std::vector<ScanTaskTiming> timings = run_scan_stages(std::move(stages), executor, sink);
    // One for the outer store and one for the follow-up stage's store.
    EXPECT_EQ(stored, 2) << c.name;
    const std::vector<std::string> errors = sink.texts(MessageType::Error);
    ASSERT_EQ(errors.size(), 1u) << c.name;
    EXPECT_EQ(errors[0], std::string("Scan task 'broken' failed: bad ") + c.name);
    // One timing for each stage passed in, in the order given. The failed stage still has its
    // entry, and "fine again" adds none of its own.
    ASSERT_EQ(timings.size(), 2u);
    EXPECT_EQ(timings[1].task, "fine");
  }
}

TEST(SplitStages, StoreGetsEverySliceInFileOrder) {
  // Covers an empty list, a single file, the neighbours 63 and 64, and lists long enough for many
  // slices.
  for (const std::size_t count : {std::size_t{0}, std::size_t{1}, std::size_t{63}, std::size_t{64}, std::size_t{200},
                                  std::size_t{5000}}) {
    std::vector<fs::path> files;
    // The names differ, so a lost, repeated or moved file changes the final comparison.
    for (std::size_t i = 0; i < count; ++i) files.emplace_back("f" + std::to_string(i));
    LineSink sink;
    std::vector<fs::path> seen;
    int stores = 0;
    // The slice function runs once per slice and copies its part; the last function gets the
    // results of all slices together. It writes to locals by reference, so they must live until
    // run_scan_stages returns.
    std::vector<ScanStage> stages = split_stages(
        "sliced", files, [](std::span<const fs::path> slice) { return std::vector<fs::path>(slice.begin(), slice.end()); },
        [&](std::vector<std::vector<fs::path>>&& parts) {
          ++stores;
          for (auto& part : parts) seen.insert(seen.end(), part.begin(), part.end());
        });
    EXPECT_EQ(stages.size(), slice_count(count)) << count;
    ThreadScanExecutor executor(4);
    run_scan_stages(std::move(stages), executor, sink);
    // The store runs once whatever the count. With no files it must still run, so that the task
    // can store an empty result, which means an empty list still needs a stage.
    EXPECT_EQ(stores, 1) << count;
    // The parts arrive by position in the file list, not by which thread finished first.
    EXPECT_EQ(seen, files) << count;
  }
}

TEST(ScanWorkspace, BuildsRootsScansAndRebuildsTheReverseMaps) {
  SymbolIndex index;
  LineSink sink;
  ScanRootSettings settings;
  // The settings take the paths as they are, without canonical_root; the roots checked below show
  // that scan_workspace brings them to that form itself.
  settings.game_path = (test::fixtures_dir() / "full_scan" / "game").string();
  settings.workspace_root = (test::fixtures_dir() / "full_scan" / "mod").string();
  ThreadScanExecutor executor(3);
  const auto timings = scan_workspace(index, settings, {}, executor, sink);
  std::set<std::string> tasks;
  // A task run in slices has one timing per slice under the same name, and the set folds those
  // into one.
  for (const ScanTaskTiming& t : timings) tasks.insert(t.task);
  EXPECT_EQ(tasks.size(), 41u) << "every task but the inline asset task, a task run in slices once";
  const std::vector<std::string> info = sink.texts(MessageType::Info);
  EXPECT_EQ(std::count_if(info.begin(), info.end(),
                          [](const std::string& s) { return s.starts_with("All scanners completed in "); }),
            1);
  // No root was set by hand in this test: scan_workspace builds the list and puts the game first.
  EXPECT_EQ(scan_roots(), (std::vector<std::string>{fixture_root("game"), fixture_root("mod")}));
  // The reverse map names mod's copy, since that is the one that was read for this relative path.
  EXPECT_TRUE(index.ideas_by_file.contains(fixture_root("mod") + "/common/ideas/game_ideas.txt"));
  EXPECT_TRUE(index.events_by_file.contains(fixture_root("game") + "/events/game_events.txt"));
}

}  // namespace
}  // namespace qmk
