#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "index/scan_roots.h"
#include "index/symbol_index.h"
#include "scanner/incremental_update.h"

namespace qmk {
namespace {

template <class R>
void expect_one_layer_per_file(const KindMap<R>& map, const ReverseFileMap& reverse) {
  for (const SharedStr& name : map.keys()) {
    auto value = map.get(name);
    if (!value) continue;
    std::set<std::string> files;
    for (const R& layer : value->layers()) {
      EXPECT_TRUE(files.insert(std::string(layer.file.view())).second) << name.view() << " " << layer.file.view();
      auto listed = reverse.get(layer.file);
      ASSERT_TRUE(listed) << layer.file.view();
      EXPECT_NE(std::find(listed->begin(), listed->end(), name), listed->end()) << name.view();
    }
  }
}

// Several writers re-index the same files (and files of their own) while
// readers look the names up; every file must end with one layer per name.
TEST(IncrementalStress, OverlappingUpdatesLeaveOneLayerPerFile) {
  set_scan_roots({"/qmk_g", "/qmk_w"});
  SymbolIndex index;
  const std::vector<std::string> shared_files = {"/qmk_w/common/ideas/shared.txt", "/qmk_w/sound/shared.asset",
                                                 "/qmk_w/common/traits/shared.txt", "/qmk_w/events/shared.txt"};
  auto text_for = [](const std::string& path, int round) {
    const std::string n = std::to_string(round % 3);
    if (path.ends_with(".asset")) return "sound = { name = \"s" + n + "\" file = \"a.wav\" } sound = { name = \"common\" file = \"b.wav\" }";
    if (path.find("/traits/") != std::string::npos) return "leader_traits = { t" + n + " = { } common = { } }";
    if (path.find("/events/") != std::string::npos)
      return "country_event = { id = ev.common immediate = { country_event = ev." + n + " } }";
    return "ideas = { country = { idea_" + n + " = { } common = { } } } set_variable = { v" + n + " = 1 }";
  };

  constexpr int kWriters = 4;
  constexpr int kRounds = 150;
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      const std::string own = "/qmk_w/common/ideas/own" + std::to_string(w) + ".txt";
      for (int round = 0; round < kRounds; ++round) {
        // A purge lets the next update sweep, which would hide a stale layer
        // of the shared files; only the own files are purged.
        for (const std::string& path : shared_files) update_index_from_text(index, path, text_for(path, round + w));
        if (round % 7 == 0)
          purge_file_from_index(index, own);
        else
          update_index_from_text(index, own, text_for(own, round));
      }
    });
  }
  for (int r = 0; r < 2; ++r) {
    threads.emplace_back([&] {
      while (!stop.load()) {
        (void)index.ideas.current("common");
        (void)index.traits.layer_count("common");
        (void)index.event_calls.outgoing("ev.common");
        (void)index.variable_occurrences.first("v1");
      }
    });
  }
  for (int w = 0; w < kWriters; ++w) threads[w].join();
  stop = true;
  for (std::size_t t = kWriters; t < threads.size(); ++t) threads[t].join();

  // No name holds two layers of one file, and every layer of a file is
  // listed in that file's reverse entry, so its next update removes it.
  expect_one_layer_per_file(index.ideas, index.ideas_by_file);
  expect_one_layer_per_file(index.sounds, index.sounds_by_file);
  expect_one_layer_per_file(index.traits, index.traits_by_file);
  expect_one_layer_per_file(index.events, index.events_by_file);

  for (const std::string& path : shared_files) update_index_from_text(index, path, text_for(path, 0));
  for (int w = 0; w < kWriters; ++w)
    update_index_from_text(index, "/qmk_w/common/ideas/own" + std::to_string(w) + ".txt", text_for("", 0));
  EXPECT_EQ(index.ideas.layer_count("common"), 1u + kWriters);
  EXPECT_EQ(index.sounds.layer_count("common"), 1u);
  EXPECT_EQ(index.traits.layer_count("common"), 1u);
  EXPECT_EQ(index.events.layer_count("ev.common"), 1u);
  EXPECT_EQ(index.event_calls.outgoing("ev.common"), std::vector<std::string>{"ev.0"});
  set_scan_roots({});
}

}  // namespace
}  // namespace qmk
