/*
 * Finds the colours written in a parsed script and gives each with its protocol range.
 * document_colors walks the top nodes; collect_node_colors and collect_value_colors then call each
 * other down the tree, and append adds each result to the one output list. What a block means
 * depends on the key it stands under, which travels down as two flags.
 */
#include "features/colors/document_colors.h"

#include <cmath>
#include <optional>
#include <string>

#include "features/colors/color_math.h"
#include "utils/ascii_case.h"
#include "utils/numbers.h"

namespace qmk {
namespace {

// Shared by the whole walk. It refers to the line index and the output list, so both must outlive
// it.
struct Walk {
  std::string_view text;
  const LineIndex& lines;
  std::uint32_t first_line_shift;
  std::vector<ColorInformation>& out;
};

// Values of the bare numeric children, in order; other children are skipped.
std::vector<double> number_list(const NodeList& children, std::string_view text) {
  std::vector<double> numbers;
  for (const AstNode& child : children) {
    const auto* bare = child.bare_value();
    if (!bare) continue;
    if (const auto* number = bare->value.number()) {
      numbers.push_back(number->value);
    } else if (const auto* scalar = bare->value.scalar()) {
      // Only finite numbers: a colour of "inf" or "nan" has no JSON form.
      const auto parsed = parse_f64(text.substr(scalar->start, scalar->end - scalar->start));
      if (parsed && std::isfinite(*parsed)) numbers.push_back(*parsed);
    }
  }
  return numbers;
}

void append(const Walk& walk, const LineColRange& range, double r, double g, double b) {
  const RgbaColor color{static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), 1.0F};
  // Tested after the narrowing, since a finite double can be too large for a float.
  if (!std::isfinite(color.red) || !std::isfinite(color.green) || !std::isfinite(color.blue)) return;
  Range at = walk.lines.to_lsp_range(range);
  if (at.start.line == 0) at.start.character += walk.first_line_shift;
  if (at.end.line == 0) at.end.character += walk.first_line_shift;
  walk.out.push_back({at, color});
}

void collect_node_colors(const AstNode& node, const Walk& walk, bool below_textcolors);

void collect_value_colors(const AstValue& value, const LineColRange& range, const Walk& walk, bool in_context,
                          bool below_textcolors) {
  if (const auto* block = value.block()) {
    const std::vector<double> c = number_list(block->children, walk.text);
    if (in_context && c.size() == 3) {
      // One number above 1 makes all three count as bytes: { 255 0 1 } gives 1, 0 and about 0.004,
      // while { 0.5 0.5 1 } is kept as it is.
      const bool bytes = c[0] > 1 || c[1] > 1 || c[2] > 1;
      const double scale = bytes ? 255.0 : 1.0;
      append(walk, range, c[0] / scale, c[1] / scale, c[2] / scale);
      return;
    }
    // Only the textcolors flag goes down; a colour key covers its own block, not the blocks nested
    // in it.
    for (const AstNode& child : block->children) collect_node_colors(child, walk, below_textcolors);
    return;
  }
  if (const auto* tagged = value.tagged_block()) {
    const std::vector<double> c = number_list(tagged->children, walk.text);
    if (c.size() != 3) {
      for (const AstNode& child : tagged->children) collect_node_colors(child, walk, below_textcolors);
      return;
    }
    const std::string tag = ascii_lower(walk.text.substr(tagged->tag_start, tagged->tag_end - tagged->tag_start));
    if (tag == "rgb") {
      // Always divided, unlike a plain block: rgb { 1 1 1 } is nearly black.
      append(walk, range, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0);
    } else if (tag == "hsv") {
      // Hue is written as a fraction of the circle, so 0.5 becomes 180 degrees.
      const Rgb rgb = hsv_to_rgb(c[0] * 360.0, c[1], c[2]);
      append(walk, range, rgb.red, rgb.green, rgb.blue);
    }
  }
}

void collect_node_colors(const AstNode& node, const Walk& walk, bool below_textcolors) {
  if (const auto* bare = node.bare_value()) {
    // A bare value has no key, so a plain block of three numbers is no colour here; tagged blocks
    // and nested statements still count.
    collect_value_colors(bare->value, bare->range, walk, false, below_textcolors);
    return;
  }
  const auto* s = node.statement();
  if (!s) return;
  const std::string_view key = walk.text.substr(s->key_start, s->key_end - s->key_start);
  // Any letter case of "color" within the key will do, whereas "textcolors" below must match
  // exactly.
  const bool in_context = below_textcolors || ascii_lower(key).find("color") != std::string::npos;
  collect_value_colors(s->value, s->value_range, walk, in_context, below_textcolors || key == "textcolors");
}

}  // namespace

std::vector<ColorInformation> document_colors(const ParsedFile& parsed, std::uint32_t first_line_shift) {
  std::vector<ColorInformation> out;
  const std::string_view text = parsed.text_view();
  const LineIndex lines(text);
  const Walk walk{text, lines, first_line_shift, out};
  for (const AstNode& node : parsed.items) collect_node_colors(node, walk, false);
  return out;
}

}  // namespace qmk
