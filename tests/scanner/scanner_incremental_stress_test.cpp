#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <chrono>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "index/reference_graph.h"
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

// Whether some name of `map` holds two layers of one file.
template <class R>
bool has_two_layers_of_one_file(const KindMap<R>& map, std::string_view name) {
  auto value = map.get(name);
  if (!value) return false;
  std::set<std::string_view> files;
  for (const R& layer : value->layers())
    if (!files.insert(layer.file.view()).second) return true;
  return false;
}

// Several writers re-index the same files at the same moments (each round
// starts together) and files of their own, while readers look the names up:
// no reader ever sees two layers of one file under a name, and every file
// ends with one layer per name.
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
  std::atomic<int> doubled{0};
  std::barrier round_start(kWriters);
  std::vector<std::thread> threads;
  for (int w = 0; w < kWriters; ++w) {
    threads.emplace_back([&, w] {
      const std::string own = "/qmk_w/common/ideas/own" + std::to_string(w) + ".txt";
      for (int round = 0; round < kRounds; ++round) {
        round_start.arrive_and_wait();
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
        if (has_two_layers_of_one_file(index.ideas, "common") || has_two_layers_of_one_file(index.traits, "common") ||
            has_two_layers_of_one_file(index.sounds, "common") || has_two_layers_of_one_file(index.events, "ev.common"))
          doubled.fetch_add(1);
        (void)index.event_calls.outgoing("ev.common");
        (void)index.variable_occurrences.first("v1");
      }
    });
  }
  for (int w = 0; w < kWriters; ++w) threads[w].join();
  stop = true;
  for (std::size_t t = kWriters; t < threads.size(); ++t) threads[t].join();

  EXPECT_EQ(doubled.load(), 0) << "a reader saw two layers of one file under one name";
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

// Two files of different roots define the same events, and both are
// re-indexed at the same moment, round after round, the later root's file
// with new calls each time: after every round each event's outgoing calls
// are those of its definition in force, never the other file's or a mix.
TEST(IncrementalStress, ConcurrentUpdatesOfOneEventLeaveTheEdgesOfItsDefinitionInForce) {
  set_scan_roots({"/qmk_g", "/qmk_w"});
  SymbolIndex index;
  const std::string game = "/qmk_g/events/a.txt";
  const std::string mod = "/qmk_w/events/b.txt";
  constexpr int kEvents = 100;
  const auto events_calling = [](const std::string& target) {
    std::string text;
    for (int e = 0; e < kEvents; ++e)
      text += "country_event = { id = ev." + std::to_string(e) + " immediate = { country_event = " + target + " } }\n";
    return text;
  };
  constexpr int kRounds = 300;
  std::barrier round_start(3);
  std::thread game_writer([&] {
    for (int round = 0; round < kRounds; ++round) {
      round_start.arrive_and_wait();
      update_index_from_text(index, game, events_calling("ev.game" + std::to_string(round % 2)));
      round_start.arrive_and_wait();
    }
  });
  std::thread mod_writer([&] {
    for (int round = 0; round < kRounds; ++round) {
      round_start.arrive_and_wait();
      update_index_from_text(index, mod, events_calling("ev.mod" + std::to_string(round)));
      round_start.arrive_and_wait();
    }
  });
  int wrong = 0;
  std::string first_wrong;
  for (int round = 0; round < kRounds; ++round) {
    round_start.arrive_and_wait();
    round_start.arrive_and_wait();
    for (int e = 0; e < kEvents; ++e) {
      const std::string name = "ev." + std::to_string(e);
      const auto current = index.events.current(name);
      ASSERT_TRUE(current);
      std::vector<std::string> edges = index.event_calls.outgoing(name);
      std::sort(edges.begin(), edges.end());
      if (edges == current->triggered_events) continue;
      if (wrong++ == 0) {
        first_wrong = name + ":";
        for (const std::string& edge : edges) first_wrong += " " + edge;
      }
    }
  }
  game_writer.join();
  mod_writer.join();
  EXPECT_EQ(wrong, 0) << "first wrong edges: " << first_wrong;
  set_scan_roots({});
}

// One file is re-indexed over and over, each time with one name gone and
// one new, while readers spin over the names it keeps defining: none of
// them is ever missing.
TEST(IncrementalStress, ANameTheFileKeepsIsNeverMissingWhileItIsReindexed) {
  struct Case {
    const char* label;
    const char* file;  // below the workspace root
    const char* head;
    std::string (*define)(int);
    std::string (*name)(int);
    bool (*holds)(const SymbolIndex&, const std::string&);
  };
  const Case cases[] = {
      {"scripted effects", "common/scripted_effects/e.txt", "",
       [](int i) { return "k_" + std::to_string(i) + " = { }\n"; }, [](int i) { return "k_" + std::to_string(i); },
       [](const SymbolIndex& index, const std::string& n) { return index.scripted_effects.contains(n); }},
      {"events", "events/e.txt", "",
       [](int i) { return "country_event = { id = k." + std::to_string(i) + " }\n"; },
       [](int i) { return "k." + std::to_string(i); },
       [](const SymbolIndex& index, const std::string& n) { return index.events.contains(n); }},
      {"variables", "common/scripted_effects/v.txt", "",
       [](int i) { return "v_" + std::to_string(i) + " = { set_variable = { k_" + std::to_string(i) + " = 1 } }\n"; },
       [](int i) { return "k_" + std::to_string(i); },
       [](const SymbolIndex& index, const std::string& n) { return index.variable_occurrences.knows(n); }},
      {"event targets", "common/scripted_effects/t.txt", "",
       [](int i) { return "t_" + std::to_string(i) + " = { save_event_target_as = k_" + std::to_string(i) + " }\n"; },
       [](int i) { return "k_" + std::to_string(i); },
       [](const SymbolIndex& index, const std::string& n) { return index.event_targets.contains(n); }},
      {"localisation", "localisation/e_l_english.yml", "l_english:\n",
       [](int i) { return " k_" + std::to_string(i) + ":0 \"x\"\n"; }, [](int i) { return "k_" + std::to_string(i); },
       [](const SymbolIndex& index, const std::string& n) { return index.localisation_keys.contains(n); }},
  };
  constexpr int kNames = 100;
  constexpr int kUpdates = 10;
  constexpr int kReaders = 3;
  set_scan_roots({"/qmk_w"});
  for (const Case& c : cases) {
    SymbolIndex index;
    const std::string path = std::string("/qmk_w/") + c.file;
    std::vector<std::string> kept;
    for (int i = 0; i < kNames; ++i) kept.push_back(c.name(i));
    const auto text = [&](int update) {
      std::string out = c.head;
      for (int i = 0; i < kNames; ++i) out += c.define(i);
      return out + c.define(kNames + update % 2);
    };
    update_index_from_text(index, path, text(0));
    for (const std::string& n : kept) ASSERT_TRUE(c.holds(index, n)) << c.label << " " << n;

    std::atomic<bool> done{false};
    std::atomic<int> missing{0};
    std::mutex first_mutex;
    std::string first_missing;
    std::latch readers_up(kReaders + 1);
    std::vector<std::thread> readers;
    for (int r = 0; r < kReaders; ++r) {
      readers.emplace_back([&, r] {
        readers_up.count_down();
        while (!done.load()) {
          // Each reader walks the names from its own end.
          for (int i = 0; i < kNames; ++i) {
            const std::string& n = kept[r % 2 ? kNames - 1 - i : i];
            if (c.holds(index, n)) continue;
            if (missing.fetch_add(1) == 0) {
              std::lock_guard lock(first_mutex);
              first_missing = n;
            }
          }
        }
      });
    }
    readers_up.arrive_and_wait();
    for (int update = 1; update <= kUpdates; ++update) update_index_from_text(index, path, text(update));
    done = true;
    for (std::thread& t : readers) t.join();

    EXPECT_EQ(missing.load(), 0) << c.label << ": a reader found a kept name missing, first " << first_missing;
    EXPECT_TRUE(c.holds(index, c.name(kNames + kUpdates % 2))) << c.label;
    EXPECT_FALSE(c.holds(index, c.name(kNames + 1 - kUpdates % 2))) << c.label;
  }
  set_scan_roots({});
}

// One update reads an event's definition, and before it writes the edges it
// read, another update of the same event reads the newer definition and
// tries to write its edges. The second must wait for the first (it waits at
// most a moment here, then goes on): the edges left are the newer ones.
TEST(IncrementalStress, AGraphSyncReadsAndWritesInOneStep) {
  ReferenceGraph graph;
  std::mutex mutex;
  std::condition_variable changed;
  bool first_has_read = false;
  bool second_done = false;
  std::thread first([&] {
    graph.sync_outgoing("ev.1", [&]() -> std::optional<std::vector<std::string>> {
      std::unique_lock lock(mutex);
      first_has_read = true;
      changed.notify_all();
      changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return second_done; });
      return std::vector<std::string>{"ev.old"};
    });
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return first_has_read; });
  }
  graph.sync_outgoing("ev.1", [] { return std::optional<std::vector<std::string>>{{"ev.new"}}; });
  {
    std::lock_guard lock(mutex);
    second_done = true;
    changed.notify_all();
  }
  first.join();
  EXPECT_EQ(graph.outgoing("ev.1"), std::vector<std::string>{"ev.new"});
  EXPECT_TRUE(graph.incoming("ev.old").empty());
}

}  // namespace
}  // namespace qmk
