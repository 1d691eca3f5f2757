#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "utils/line_col_range.h"

namespace qmk {

// Protocol severity is the value + 1.
enum class FindingSeverity : std::uint8_t { Error = 0, Warning = 1, Information = 2, Hint = 3 };

// Protocol tag is the value + 1.
enum class FindingTag : std::uint8_t { Unnecessary = 0, Deprecated = 1 };

// A further place a finding refers to: a file URI or a file path, and a range there.
struct RelatedLocation {
  std::string location;
  LineColRange range;
  std::string message;
  friend bool operator==(const RelatedLocation&, const RelatedLocation&) = default;
};

// One diagnostic before conversion to the protocol.
struct Finding {
  std::string message;
  std::vector<RelatedLocation> related;
  std::vector<FindingTag> tags;
  std::optional<std::string> code;
  LineColRange range;
  FindingSeverity severity = FindingSeverity::Error;
  friend bool operator==(const Finding&, const Finding&) = default;
};

}  // namespace qmk
