#pragma once

#include "utils/line_col_range.h"

namespace qmk {

// A place that spells the old name: the range of a key or a value (its
// quotes included) in byte columns of the parse's text, and whether the name
// stands there in quotes; of a variable, whether the site is a value read
// ("x" of "value = x", "cost = x"), not the variable's own name item; of a
// scripted effect or trigger, whether the call stands in a block whose kind
// (effects or triggers) is unknown.
struct NameSite {
  LineColRange range;
  bool quoted = false;
  bool read = false;
  bool unknown_block = false;
  friend bool operator==(const NameSite&, const NameSite&) = default;
};

}  // namespace qmk
