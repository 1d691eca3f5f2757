#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "index/records.h"

namespace qmk {

// "file://target": the target is the canonical path when there is one (else
// the path as given), with "/" separators.
std::string file_link_url(std::string_view path);

// "[path](file://target)", the target as file_link_url makes it.
std::string markdown_file_link(std::string_view path);

// One "link (Global)" or "link (Local)" item per occurrence, in input order.
std::vector<std::string> event_target_file_links(std::span<const EventTargetRecord> occurrences);

}  // namespace qmk
