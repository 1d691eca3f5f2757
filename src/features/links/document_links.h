#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "index/records.h"
#include "utils/markdown_link.h"

namespace qmk {

// One "link (Global)" or "link (Local)" item per occurrence, in input order.
std::vector<std::string> event_target_file_links(std::span<const EventTargetRecord> occurrences);

}  // namespace qmk
