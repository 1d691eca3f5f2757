/*
 * Turns coloured text runs into a Markdown image whose SVG is embedded as a data URI. The runs go
 * through one LineBreaker, which carries the current line and its width from run to run, so a
 * colour change does not start a new line. The finished lines are then drawn one text element per
 * line and one tspan per span, and the whole document is base64 encoded.
 */
#include "features/hover/loc_preview_image.h"

#include <cstddef>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "utils/base64.h"
#include "utils/unicode.h"

namespace qmk {
namespace {

constexpr std::size_t kLineLimit = 83;
constexpr int kWidth = 600;
constexpr int kFontSize = 12;
constexpr int kLineHeight = 16;
constexpr std::string_view kSvgNamespace = "http://www.w3.org/2000/svg";
// The game's dark tooltip colour, opaque, so the game's light text colours
// stay readable on a light editor theme.
constexpr std::string_view kBackground = "#1A1D22";

class LineBreaker {
 public:
  void add(const PreviewSpan& run) {
    const std::string_view text = run.text;
    std::size_t piece_start = 0;
    for (bool first_piece = true;; first_piece = false) {
      const std::size_t nl = text.find('\n', piece_start);
      const std::size_t piece_end = nl == std::string_view::npos ? text.size() : nl;
      // The first piece goes on with the line the previous run left open; each later piece follows
      // a line feed and needs a new line.
      if (!first_piece) close_line();
      add_piece(text.substr(piece_start, piece_end - piece_start), run.colour);
      if (nl == std::string_view::npos) break;
      piece_start = nl + 1;
    }
  }

  std::vector<PreviewLine> finish() {
    // Text ending in a line feed still gets its last, blank line, because add_piece stores an
    // empty span for an empty piece.
    if (!line_.empty()) lines_.push_back(std::move(line_));
    return std::move(lines_);
  }

 private:
  void add_piece(std::string_view piece, const std::string& colour) {
    std::size_t word_start = 0;
    for (bool first_word = true;; first_word = false) {
      const std::size_t sp = piece.find(' ', word_start);
      const std::size_t word_end = sp == std::string_view::npos ? piece.size() : sp;
      // A run's first word is glued to what precedes it, since runs split at colour changes and
      // not at spaces. Double spaces yield an empty word, which keeps their width.
      add_word(piece.substr(word_start, word_end - word_start), colour, first_word);
      if (sp == std::string_view::npos) break;
      word_start = sp + 1;
    }
  }

  void add_word(std::string_view word, const std::string& colour, bool continues) {
    const std::size_t c = char_count(word);
    if (continues) {
      width_ += c;
      // At width 80 a glued word of 3 characters makes 84 and moves to a new line, while one of 2
      // makes 83 and stays. On an empty line an overlong word is kept whole.
      if (width_ > kLineLimit && !line_.empty()) {
        close_line();
        width_ = c;
      }
    } else if (line_.empty()) {
      width_ += c;
    } else if (width_ + 1 + c > kLineLimit) {
      close_line();
      width_ = c;
    } else {
      line_.push_back(PreviewSpan{" ", colour});
      width_ += 1 + c;
    }
    line_.push_back(PreviewSpan{std::string(word), colour});
  }

  void close_line() {
    lines_.push_back(std::move(line_));
    // A moved-from vector has an unspecified value, so it is cleared before reuse.
    line_.clear();
    width_ = 0;
  }

  std::vector<PreviewLine> lines_;
  PreviewLine line_;
  std::size_t width_ = 0;
};

void append_escaped(std::string& out, std::string_view text) {
  // Going byte by byte is enough for UTF-8: the five escaped characters are ASCII and do not occur
  // inside a multi-byte sequence.
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c;
    }
  }
}

}  // namespace

std::vector<PreviewLine> break_preview_lines(std::vector<PreviewSpan> runs) {
  LineBreaker breaker;
  for (const PreviewSpan& run : runs) breaker.add(run);
  return breaker.finish();
}

std::string preview_svg(const std::vector<PreviewLine>& lines) {
  std::string body;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    fmt::format_to(std::back_inserter(body),
                   R"(<text x="2" y="{}" font-family="monospace" font-size="{}" font-weight="bold" xml:space="preserve">)",
                   kLineHeight * (i + 1), kFontSize);
    for (const PreviewSpan& span : lines[i]) {
      body += R"(<tspan fill=")";
      body += span.colour;
      body += R"(">)";
      append_escaped(body, span.text);
      body += "</tspan>";
    }
    body += "</text>";
  }
  // The 4 extra units leave room below the last baseline: two lines give a height of 36.
  const std::size_t height = kLineHeight * lines.size() + 4;
  return fmt::format(R"(<svg xmlns="{}" width="{}" height="{}" viewBox="0 0 {} {}">)"
                     R"(<rect x="0" y="0" width="{}" height="{}" fill="{}"/>{}</svg>)",
                     kSvgNamespace, kWidth, height, kWidth, height, kWidth, height, kBackground, body);
}

std::string render_preview_image(std::vector<PreviewSpan> runs) {
  const std::string svg = preview_svg(break_preview_lines(std::move(runs)));
  // Base64 has no spaces or parentheses, which could otherwise end the Markdown link target early.
  return "![preview](data:image/svg+xml;base64," + base64_encode(svg) + ")";
}

}  // namespace qmk
