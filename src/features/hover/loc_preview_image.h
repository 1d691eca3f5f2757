#pragma once

#include <string>
#include <vector>

namespace qmk {

// One run of preview text drawn in one fill colour.
struct PreviewSpan {
  std::string text;
  std::string colour;
  friend bool operator==(const PreviewSpan&, const PreviewSpan&) = default;
};

using PreviewLine = std::vector<PreviewSpan>;

// Lines of at most 83 characters (a longer single word stays whole); line
// feeds start new lines, and the space at a break is dropped.
std::vector<PreviewLine> break_preview_lines(std::vector<PreviewSpan> runs);

// The SVG document that draws the lines in a bold monospace font.
std::string preview_svg(const std::vector<PreviewLine>& lines);

// "![preview](data:image/svg+xml;base64,...)" of the runs' picture.
std::string render_preview_image(std::vector<PreviewSpan> runs);

}  // namespace qmk
