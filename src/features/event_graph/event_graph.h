#pragma once

#include <map>
#include <string>
#include <vector>

#include "index/kind_map.h"
#include "index/records.h"
#include "utils/line_col_range.h"

namespace qmk {

// One event of the graph: its layer in force.
struct EventGraphNode {
  std::string id;
  std::string event_type;
  std::string path;
  LineColRange range;  // byte columns
  std::vector<std::string> triggered_events;
  friend bool operator==(const EventGraphNode&, const EventGraphNode&) = default;
};

// Event name -> node, in ascending byte order of the names.
using EventGraph = std::map<std::string, EventGraphNode>;

// Every event of the map with its layer in force, read one shard at a time.
EventGraph build_event_graph(const KindMap<EventRecord>& events);

}  // namespace qmk
