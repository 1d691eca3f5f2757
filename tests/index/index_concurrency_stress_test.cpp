/*
 * Puts one `SymbolIndex` under load from eight threads, then checks it at rest. Three writers
 * replace event layers and their call edges, a publisher swaps whole snapshots and rebuilds the
 * graph, and a purger drops interned strings, while three readers poll until the others have
 * finished. Names and files come from small fixed sets, so the threads keep meeting on the same
 * keys. The checks follow the last join.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "index/scan_roots.h"
#include "index/symbol_index.h"

namespace qmk {
namespace {

constexpr int kIterations = 3000;
constexpr int kNames = 64;

std::string name_of(int i) { return "ev." + std::to_string(i % kNames); }
// Odd numbers fall under /g and even ones under /w, which makes ten paths: 7 gives
// /g/events/f2.txt.
std::string file_of(int i) { return (i % 2 ? "/g/events/f" : "/w/events/f") + std::to_string(i % 5) + ".txt"; }

// Readers, writers, snapshot swaps, graph updates and interner purges on the
// same maps at once. Run under ThreadSanitizer it also proves the absence of
// data races; a deadlock would hang the test.
TEST(IndexConcurrencyStress, MixedTraffic) {
  set_scan_roots({"/g", "/w"});
  SymbolIndex index;
  std::atomic<bool> stop{false};
  std::atomic<long> reads{0};

  auto writer = [&](int seed) {
    for (int i = 0; i < kIterations; ++i) {
      const int n = seed * 7919 + i;
      const SharedStr name(name_of(n));
      const std::string file = file_of(n);
      // The record triggers just the next name, with ev.63 leading back to ev.0, so a reader may
      // take the front of `triggered_events` without testing for an empty list.
      EventRecord rec{std::string(name.view()), "country_event", {name_of(n + 1)}, SharedStr(file), {}};
      {
        // One lock covers removal and insertion, so no reader sees the name between the two. It
        // ends before the edges are synced from the same map.
        auto guard = index.events.lock_key(name);
        if (auto* value = guard.find(name)) {
          if (!value->remove_layers([&](const EventRecord& r) { return is_same_file(r.file, file); }))
            guard.erase(name);
        }
        // Rounds 0, 3, 6 and so on only remove. The others look the name up again, because the
        // erase above may have taken the entry.
        if (i % 3 != 0) {
          if (auto* value = guard.find(name))
            insert_layer_in_root_order(*value, std::move(rec), file);
          else
            guard.try_emplace(name, LayeredValue<EventRecord>(std::move(rec)));
        }
      }
      const SharedStr key = index.intern_str(to_forward_slashes(file));
      index.events_by_file.insert(key, {name});
      const std::vector<std::string> names{std::string(name.view())};
      sync_event_call_edges(index.event_calls, index.events, names);
      if (i % 50 == 0) index.event_calls.remove_nodes(names);
    }
  };

  auto reader = [&] {
    long local = 0;
    while (!stop.load(std::memory_order_relaxed)) {
      for (int i = 0; i < kNames; ++i) {
        if (auto cur = index.events.current(name_of(i))) {
          local += static_cast<long>(cur->file.size());
          (void)index.event_calls.incoming(cur->triggered_events.front());
        }
        local += static_cast<long>(index.events.layer_count(name_of(i)));
      }
      for (std::size_t s = 0; s < index.events.shard_count(); s += 7) local += index.events.copy_shard(s).size();
      auto defines = index.defines_snapshot.load();
      local += static_cast<long>(defines->size());
      local += static_cast<long>(index.events_by_file.size());
    }
    reads += local;
  };

  auto publisher = [&] {
    for (int i = 0; i < kIterations / 10; ++i) {
      publish_defines(index, DefinesTable{{"NGame.X", static_cast<double>(i)}});
      publish_supply_nodes(index, std::vector<SupplyNodeRecord>(static_cast<std::size_t>(i % 4)));
      if (i % 25 == 0) rebuild_event_call_graph(index.event_calls, index.events);
    }
  };

  auto purger = [&] {
    for (int i = 0; i < kIterations / 10; ++i) {
      (void)index.intern_str("/tmp/closed" + std::to_string(i % 8) + ".txt");
      index.purge_interner();
      if (i % 10 == 0) index.events_by_file.clear();
    }
  };

  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) readers.emplace_back(reader);
  {
    std::vector<std::thread> workers;
    for (int w = 0; w < 3; ++w) workers.emplace_back(writer, w);
    workers.emplace_back(publisher);
    workers.emplace_back(purger);
    // Workers end by themselves, but readers loop until `stop` is set, so joining the readers
    // first would hang.
    for (auto& t : workers) t.join();
  }
  stop = true;
  for (auto& t : readers) t.join();
  set_scan_roots({});

  // Every remaining entry still has a layer, and forward and reverse edges agree.
  for (std::size_t s = 0; s < index.events.shard_count(); ++s)
    for (const auto& [name, value] : index.events.copy_shard(s)) EXPECT_GE(value.len(), 1u) << name.view();
  // Writers sync edges after releasing the event's lock, so another thread may change the event in
  // between. Rebuilding with no other thread running derives the graph from the final events.
  rebuild_event_call_graph(index.event_calls, index.events);
  for (std::size_t s = 0; s < index.event_calls.forward.shard_count(); ++s)
    for (const auto& [from, targets] : index.event_calls.forward.copy_shard(s))
      for (const auto& to : targets) {
        const auto in = index.event_calls.incoming(to);
        EXPECT_NE(std::find(in.begin(), in.end(), from), in.end()) << from << " -> " << to;
      }
  EXPECT_GT(reads.load(), 0);
}

}  // namespace
}  // namespace qmk
