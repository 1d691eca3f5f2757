/*
 * Builds a map of events and the events they fire, in two passes. extract_event_definitions
 * creates a record for each top-level event block with an id; extract_event_calls then walks the
 * bodies and adds fired ids to `triggered_events`. The order matters: a call is recorded only if
 * the firing event already has a record, and a definition that replaces a record starts with an
 * empty list.
 */
#include "extract/events.h"

#include <algorithm>
#include <string>

#include "extract/lookup_key.h"

namespace qmk {
namespace {

bool is_event_key(std::string_view key) {
  return std::any_of(EVENT_TYPE_KEYS.begin(), EVENT_TYPE_KEYS.end(),
                     [&](std::string_view k) { return key_is(key, k); });
}

// The first `id` statement of the block with a scalar or quoted value.
std::optional<std::string_view> block_id(const NodeList& block, std::string_view text) {
  for (const AstNode& node : block) {
    const auto* s = node.statement();
    if (!s || !key_is(key_text(*s, text), "id")) continue;
    if (auto id = text_value(s->value, text)) return id;
  }
  return std::nullopt;
}

// Null for no id as well as for an unknown one; walk_calls then records nothing.
EventRecord* record_of(std::optional<std::string_view> id, ExtractorOutput<EventRecord>& out) {
  if (!id) return nullptr;
  const auto it = out.find(lookup_key(*id));
  return it == out.end() ? nullptr : &it->second;
}

// `current` is the record of `current_id`, or null when the map has none.
// Calls only append to lists, so the record pointers stay valid.
void walk_calls(Items items, std::string_view text, std::optional<std::string_view> current_id,
                EventRecord* current, ExtractorOutput<EventRecord>& out) {
  for (const AstNode& node : items) {
    if (const auto* bare = node.bare_value()) {
      if (const NodeList* children = any_block_items(bare->value))
        walk_calls(items_of(*children), text, current_id, current, out);
      continue;
    }
    const auto* s = node.statement();
    if (!s) continue;
    const NodeList* children = any_block_items(s->value);
    if (!is_event_key(key_text(*s, text))) {
      if (children) walk_calls(items_of(*children), text, current_id, current, out);
      continue;
    }
    const NodeList* block = block_items(s->value);
    const std::optional<std::string_view> inner = block ? block_id(*block, text) : std::nullopt;
    std::optional<std::string_view> called = inner;
    // A call is either a block with an id or the id itself, as in `country_event = a.2`.
    if (s->value.scalar()) called = text_value(s->value, text);
    // `current` is non-null only together with a `current_id`, so the dereference holds. An event
    // that names itself is not listed, and a repeated call is listed once.
    if (current && called && *called != *current_id) {
      auto& fired = current->triggered_events;
      if (std::find(fired.begin(), fired.end(), *called) == fired.end()) fired.emplace_back(*called);
    }
    // What lies inside an event block belongs to that event: if a.1 contains a block a.2 that
    // contains a.3, then a.3 is added to the record of a.2, not to that of a.1. A block without an
    // id passes on no record.
    if (children) walk_calls(items_of(*children), text, inner, record_of(inner, out), out);
  }
}

}  // namespace

void extract_event_definitions(Items items, std::string_view text, std::string_view path,
                               ExtractorOutput<EventRecord>& out) {
  FileRef file(path);
  for (const AstNode& node : items) {
    const auto* s = node.statement();
    if (!s) continue;
    const std::string_view key = key_text(*s, text);
    if (!is_event_key(key)) continue;
    const NodeList* block = block_items(s->value);
    const std::optional<std::string_view> id = block ? block_id(*block, text) : std::nullopt;
    if (!id) continue;
    insert_replacing(out, std::string(*id), EventRecord{std::string(*id), std::string(key), {}, file.get(), node.range()});
  }
}

void extract_event_calls(Items items, std::string_view text, std::optional<std::string_view> current_event,
                         ExtractorOutput<EventRecord>& out) {
  walk_calls(items, text, current_event, record_of(current_event, out), out);
}

}  // namespace qmk
