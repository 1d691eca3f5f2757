#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Keys that define or fire an event, matched exactly.
inline constexpr std::array<std::string_view, 5> EVENT_TYPE_KEYS{
    "news_event", "state_event", "country_event", "unit_leader_event", "operative_leader_event"};

// One record per top-level event block with an id, keyed by the id; a later
// definition of an id replaces the earlier one.
void extract_event_definitions(Items items, std::string_view text, std::string_view path,
                               ExtractorOutput<EventRecord>& out);

// Adds to the records already in `out` the events each one fires, anywhere in
// its body. `current_event` is the id of the event whose body `items` belong
// to (none at the top level). Run after extract_event_definitions on the same
// map.
void extract_event_calls(Items items, std::string_view text, std::optional<std::string_view> current_event,
                         ExtractorOutput<EventRecord>& out);

}  // namespace qmk
