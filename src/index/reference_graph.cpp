/*
 * Stores every edge twice, in `forward` under its source and in `reverse` under its target, so
 * either direction is a single lookup. Updates replace one source name's edges while holding that
 * name's stripe, and take shard locks one at a time inside it. A rebuild refills the graph from
 * the current layers without stripes; a sync redoes only the names given.
 */
#include "index/reference_graph.h"

#include <absl/hash/hash.h>

namespace qmk {
namespace {

// A name with no entry gives an empty list.
std::vector<std::string> copy_set(const std::optional<ReferenceGraph::NameSet>& set) {
  if (!set) return {};
  return std::vector<std::string>(set->begin(), set->end());
}

}  // namespace

// Each scope frees its shard before the next is locked, so two shards are never held together
// here. Adding an edge again changes nothing, as both sides are sets.
void ReferenceGraph::add_edge(std::string_view from, std::string_view to) {
  {
    auto guard = forward.lock_key(from);
    guard.try_emplace(std::string(from)).first->emplace(to);
  }
  {
    auto guard = reverse.lock_key(to);
    guard.try_emplace(std::string(to)).first->emplace(from);
  }
}

std::mutex& ReferenceGraph::name_lock(std::string_view name) {
  // Hashes 6 and 70 share stripe 6, so a thread must not hold two names' stripes at once.
  return name_locks_[absl::HashOf(name) % name_locks_.size()];
}

void ReferenceGraph::remove_outgoing(std::string_view name) {
  std::lock_guard lock(name_lock(name));
  remove_outgoing_locked(name);
}

// The caller holds the name's stripe. The removed entry itself lists which reverse sets to visit.
void ReferenceGraph::remove_outgoing_locked(std::string_view name) {
  auto removed = forward.remove(name);
  if (!removed) return;
  for (const auto& target : removed->second) {
    auto guard = reverse.lock_key(target);
    NameSet* sources = guard.find(target);
    if (!sources) continue;
    sources->erase(name);
    // Targets left without sources lose their entry.
    if (sources->empty()) guard.erase(target);
  }
}

void ReferenceGraph::remove_nodes(std::span<const std::string> names) {
  for (const auto& name : names) remove_outgoing(name);
}

void ReferenceGraph::set_outgoing(std::string_view name, std::span<const std::string> targets) {
  std::lock_guard lock(name_lock(name));
  set_outgoing_locked(name, targets);
}

void ReferenceGraph::set_outgoing_locked(std::string_view name, std::span<const std::string> targets) {
  NameSet wanted;
  for (const auto& t : targets)
    if (t != name) wanted.insert(t);
  auto existing = forward.get(name);
  // A missing entry counts as empty. With {b, c} stored, targets c, b, b write nothing, while c, d
  // drop both edges and add two.
  if (existing ? *existing == wanted : wanted.empty()) return;
  remove_outgoing_locked(name);
  for (const auto& t : wanted) add_edge(name, t);
}

void ReferenceGraph::sync_outgoing(std::string_view name, const TargetsOf& current) {
  std::lock_guard lock(name_lock(name));
  // `current` runs with the stripe held, so it must not change this graph's outgoing edges: the
  // mutex is not recursive.
  if (auto targets = current())
    set_outgoing_locked(name, *targets);
  else
    remove_outgoing_locked(name);
}

std::vector<std::string> ReferenceGraph::incoming(std::string_view name) const { return copy_set(reverse.get(name)); }

std::vector<std::string> ReferenceGraph::outgoing(std::string_view name) const { return copy_set(forward.get(name)); }

void ReferenceGraph::clear() {
  forward.clear();
  reverse.clear();
}

namespace {

const std::vector<std::string>& targets_of(const EventRecord& r) { return r.triggered_events; }
const std::vector<std::string>& targets_of(const TechnologyRecord& r) { return r.path; }

// Entries are copied out shard by shard, so no kind-map lock is held while
// the graph's shards are written.
template <class R>
void rebuild(ReferenceGraph& graph, const KindMap<R>& map) {
  // `add_edge` only adds, so old edges would otherwise stay.
  graph.clear();
  for (std::size_t s = 0; s < map.shard_count(); ++s) {
    for (const auto& [name, value] : map.copy_shard(s)) {
      const R& layer = value.current();
      for (const auto& target : targets_of(layer))
        if (target != layer.name) graph.add_edge(layer.name, target);
    }
  }
}

template <class R>
void sync(ReferenceGraph& graph, const KindMap<R>& map, std::span<const std::string> names) {
  for (const auto& name : names) {
    graph.sync_outgoing(name, [&]() -> std::optional<std::vector<std::string>> {
      // A layer with no targets still returns a list, an empty one; both cases end without
      // outgoing edges.
      if (auto layer = map.current(name)) return targets_of(*layer);
      return std::nullopt;
    });
  }
}

}  // namespace

void rebuild_event_call_graph(ReferenceGraph& graph, const KindMap<EventRecord>& events) { rebuild(graph, events); }

void rebuild_technology_graph(ReferenceGraph& graph, const KindMap<TechnologyRecord>& technologies) {
  rebuild(graph, technologies);
}

void sync_event_call_edges(ReferenceGraph& graph, const KindMap<EventRecord>& events,
                           std::span<const std::string> names) {
  sync(graph, events, names);
}

void sync_technology_edges(ReferenceGraph& graph, const KindMap<TechnologyRecord>& technologies,
                           std::span<const std::string> names) {
  sync(graph, technologies, names);
}

}  // namespace qmk
