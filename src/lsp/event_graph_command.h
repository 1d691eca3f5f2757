#pragma once

#include "features/event_graph/event_graph.h"
#include "protocol/json.h"

namespace qmk {

class Backend;

// The answer of "hoi4/getEventGraph": one member per event in ascending byte
// order of the names; the members of every node and range object are written
// in ascending byte order of their names too.
Json event_graph_json(const EventGraph& graph);

// "hoi4/getEventGraph" over the index as it is now.
Json get_event_graph(Backend& backend);

}  // namespace qmk
