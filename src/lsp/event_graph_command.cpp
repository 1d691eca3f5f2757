/*
 * Builds the event graph anew from the index's events on each request and converts it to a JSON
 * object keyed by event name, so no graph is kept here that would have to follow changes of the
 * index.
 */
#include "lsp/event_graph_command.h"

#include "lsp/backend.h"

namespace qmk {

Json event_graph_json(const EventGraph& graph) {
  Json out = Json::object();
  for (const auto& [name, node] : graph) {
    Json range = Json::object();
    range["end_col"] = node.range.end_col;
    range["end_line"] = node.range.end_line;
    range["start_col"] = node.range.start_col;
    range["start_line"] = node.range.start_line;
    Json value = Json::object();
    value["event_type"] = node.event_type;
    value["id"] = node.id;
    value["path"] = node.path;
    value["range"] = std::move(range);
    value["triggered_events"] = node.triggered_events;
    out[name] = std::move(value);
  }
  return out;
}

Json get_event_graph(Backend& backend) { return event_graph_json(build_event_graph(backend.symbol_index->events)); }

}  // namespace qmk
