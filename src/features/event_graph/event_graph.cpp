/*
 * Turns the event index into an ordered map of graph nodes. Each node holds its own copy of the
 * id, path and triggered events taken from the event's current layer.
 */
#include "features/event_graph/event_graph.h"

namespace qmk {

EventGraph build_event_graph(const KindMap<EventRecord>& events) {
  EventGraph graph;
  for (std::size_t shard = 0; shard < events.shard_count(); ++shard) {
    events.for_each_in_shard(shard, [&](const SharedStr& name, const LayeredValue<EventRecord>& value) {
      const EventRecord& layer = value.current();
      graph.insert_or_assign(name.str(),
                             EventGraphNode{layer.name, layer.event_type, layer.file.str(), layer.range,
                                            layer.triggered_events});
    });
  }
  return graph;
}

}  // namespace qmk
