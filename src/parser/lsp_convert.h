#pragma once

#include <string_view>

#include "protocol/protocol_types.h"
#include "parser/finding.h"
#include "utils/line_col_range.h"
#include "utils/line_index.h"

namespace qmk {

// The protocol form of a finding's related location. A location that is
// already a URI is kept; a path becomes its file URI (kept as written when no
// URI can be made). Byte columns pass unchanged as characters, since the
// related file's text is not at hand.
DiagnosticRelatedInformation to_related_information(const RelatedLocation& related);

// The location of a range in the file at `path`: the file URI of the path made
// absolute, and the range converted with `line_index`, which the caller built
// from that file's text.
Location location_from_path(std::string_view path, const LineColRange& range, const LineIndex& line_index);

}  // namespace qmk
