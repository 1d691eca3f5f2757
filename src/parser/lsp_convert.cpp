/*
 * Gives parser places their protocol form by two routes: related findings keep their numbers as
 * they are, while a location in a file goes through the caller's line index.
 */
#include "parser/lsp_convert.h"

#include <string>

#include "utils/paths.h"
#include "utils/uri.h"

namespace qmk {

DiagnosticRelatedInformation to_related_information(const RelatedLocation& related) {
  DiagnosticRelatedInformation info;
  if (parse_uri(related.location)) {
    info.location.uri = related.location;
  } else {
    info.location.uri = path_to_uri(related.location).value_or(related.location);
  }
  info.location.range = Range{Position{related.range.start_line, related.range.start_col},
                              Position{related.range.end_line, related.range.end_col}};
  info.message = related.message;
  return info;
}

Location location_from_path(std::string_view path, const LineColRange& range, const LineIndex& line_index) {
  // Each fallback keeps the text it has, so a path that cannot be resolved still yields a
  // location.
  const std::string absolute = full_path(path).value_or(std::string(path));
  Location location;
  location.uri = path_to_uri(absolute).value_or(absolute);
  location.range = line_index.to_lsp_range(range);
  return location;
}

}  // namespace qmk
