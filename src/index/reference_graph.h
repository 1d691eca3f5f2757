#pragma once

#include <absl/container/flat_hash_set.h>

#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "index/kind_map.h"
#include "index/records.h"
#include "index/sharded_map.h"

namespace qmk {

// Edges between names of one kind (an event and the events it fires, a
// technology and those it leads to), kept in both directions.
class ReferenceGraph {
 public:
  using NameSet = absl::flat_hash_set<std::string, SeededHash, KeyFormEq>;

  ReferenceGraph() = default;
  ReferenceGraph(const ReferenceGraph&) = delete;
  ReferenceGraph& operator=(const ReferenceGraph&) = delete;

  void add_edge(std::string_view from, std::string_view to);

  // Removes every edge that starts at `name`.
  void remove_outgoing(std::string_view name);

  // Removes the edges that the definitions of `names` gave. Edges that other
  // names give towards them stay: those callers still refer to them.
  void remove_nodes(std::span<const std::string> names);

  // Makes the outgoing edges of `name` exactly `targets` (an edge to itself is
  // left out). Nothing changes when they are already so.
  void set_outgoing(std::string_view name, std::span<const std::string> targets);

  // Makes the outgoing edges of `name` those `current` reads (none when it
  // reads nothing). The read and the change run under the name's own lock,
  // so two updates of one name never mix their edges, and the one that runs
  // last reads the newest definition.
  using TargetsOf = std::function<std::optional<std::vector<std::string>>()>;
  void sync_outgoing(std::string_view name, const TargetsOf& current);

  // Names referring to `name`, in no particular order.
  std::vector<std::string> incoming(std::string_view name) const;
  // Names that `name` refers to, in no particular order.
  std::vector<std::string> outgoing(std::string_view name) const;

  void clear();

  ShardedMap<std::string, NameSet> forward;
  ShardedMap<std::string, NameSet> reverse;

 private:
  std::mutex& name_lock(std::string_view name);
  void remove_outgoing_locked(std::string_view name);
  void set_outgoing_locked(std::string_view name, std::span<const std::string> targets);

  // Changes of one name's outgoing edges take its stripe first (before any
  // shard of the two maps). Different names may share a stripe.
  std::array<std::mutex, 64> name_locks_;
};

// Replace the graph's contents with the edges of the current layers: an
// event to each event it fires, a technology to each it leads to. A name
// listed as referring to itself adds no edge.
void rebuild_event_call_graph(ReferenceGraph& graph, const KindMap<EventRecord>& events);
void rebuild_technology_graph(ReferenceGraph& graph, const KindMap<TechnologyRecord>& technologies);

// After one file's layers of `names` changed: makes the outgoing edges of each
// name those of its current layer (none when the name is gone). A name whose
// current layer belongs to another file keeps its edges.
void sync_event_call_edges(ReferenceGraph& graph, const KindMap<EventRecord>& events,
                           std::span<const std::string> names);
void sync_technology_edges(ReferenceGraph& graph, const KindMap<TechnologyRecord>& technologies,
                           std::span<const std::string> names);

}  // namespace qmk
