#include "parser/parser.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "parser/grammar.h"
#include "parser/parse_checks.h"
#include "parser/text_passes.h"
#include "protocol/diagnostic_codes.h"
#include "utils/text_lines.h"
#include "utils/unicode.h"
#include "utils/utf8.h"

namespace qmk {

namespace {

constexpr std::string_view kMsg6000 =
    "QMK6000: Block implicitly closed at end of file. The Clausewitz engine accepts this, but consider "
    "adding the closing }.";
constexpr std::string_view kMsg6001 =
    "QMK6001: Extra closing brace `}` does not match any open block. The Clausewitz engine silently "
    "discards it, but consider removing it.";
static_assert(kMsg6000.starts_with(code_text(DiagnosticCode::QMK6000)));
static_assert(kMsg6001.starts_with(code_text(DiagnosticCode::QMK6001)));

// Text shown in a "Parsing error near" finding for the statement at `off`, and whether it was cut.
std::pair<std::string_view, bool> error_snippet(std::string_view text, std::size_t off) {
  const std::string_view rest = text.substr(off);
  std::string_view line = rest.substr(0, rest.find('\n'));
  if (line.size() < rest.size() && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  const std::string_view trimmed = trim_white_space(line);
  if (trimmed.empty()) return {rest.substr(0, prefix_bytes(rest, 10)), false};
  if (trimmed.size() > 30) return {trimmed.substr(0, prefix_bytes(trimmed, 30)), true};
  return {trimmed, false};
}

// The "Parsing error near" message for the statement at `off`, with `tail` appended.
ParseMessage near_message(std::string_view text, std::size_t off, std::string_view tail = {}) {
  constexpr std::string_view kHead = "Parsing error near: '";
  const auto [snippet, cut] = error_snippet(text, off);
  // At most 30 characters of 4 bytes: built on the stack, then copied once.
  char buf[kHead.size() + 30 * 4 + 4];
  if (!tail.empty() || kHead.size() + snippet.size() + 4 > sizeof buf) {
    std::string m(kHead);
    m.append(snippet).append(cut ? "...'" : "'").append(tail);
    return ParseMessage(m);
  }
  char* p = buf;
  std::memcpy(p, kHead.data(), kHead.size());
  p += kHead.size();
  std::memcpy(p, snippet.data(), snippet.size());
  p += snippet.size();
  if (cut) p = std::copy_n("...", 3, p);
  *p++ = '\'';
  return ParseMessage(std::string_view(buf, static_cast<std::size_t>(p - buf)));
}

// Line of the QMK6000 finding: the line count minus one, a final line feed opening no line.
std::uint32_t last_line(std::string_view text) {
  if (text.empty()) return 0;
  std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  if (text.back() != '\n') ++lines;
  return lines == 0 ? 0 : static_cast<std::uint32_t>(lines - 1);
}

// Parses a text that is ready to be read: valid UTF-8, no mark, within the limit.
ParsedFile parse_prepared(std::shared_ptr<const std::string> prepared, bool force_passes) {
  ParsedFile file;
  file.text = std::move(prepared);
  const std::string_view text = *file.text;

  grammar::Grammar g(text, file.storage);
  std::vector<LineColRange> strays;
  int has_brace = -1;  // computed on the first failure
  std::unique_ptr<StrayBraceFinder> stray_finder;

  grammar::Pos pos;
  std::size_t item_end = static_cast<std::size_t>(-1);  // where the last item read ended
  while (true) {
    g.skip_white(pos);
    if (pos.off >= text.size()) break;
    grammar::Pos rest;
    if (g.parse_top_item(pos, rest)) {
      pos = rest;
      item_end = pos.off;
      continue;
    }
    if (g.stray_separator_at(pos, item_end)) {
      g.note_failure(pos, true);
      ++pos.off;
      item_end = pos.off;
      continue;
    }
    if (has_brace < 0) has_brace = text.find('{') != std::string_view::npos || text.find('}') != std::string_view::npos;
    if (has_brace) {
      if (!stray_finder) stray_finder = std::make_unique<StrayBraceFinder>(text);
      if (const auto brace = stray_finder->find(pos.off)) {
        strays.push_back(g.error_range(pos));
        g.advance_to(pos, *brace + 1);
        continue;
      }
    }
    g.note_failure(pos);
    const std::size_t nl = text.find('\n', pos.off);
    if (nl == std::string_view::npos) break;
    g.advance_to(pos, nl + 1);
  }

  // Findings go straight into the result, in their groups' order.
  auto& errors = file.errors;
  errors.reserve(g.failures().size() + 1 + strays.size() + 1);
  for (const auto& [at, separator] : g.failures())
    errors.push_back({near_message(text, at.off), g.error_range(at), separator});
  if (const auto& deep = g.too_deep()) {
    // Blocks beyond the nesting limit are refused; say so where the first one opens.
    const std::string tail = ": blocks nested deeper than " + std::to_string(kMaxBlockDepth) + " levels are not read";
    ParseError e{near_message(text, deep->off, tail), g.error_range(*deep)};
    const auto at = std::find_if(errors.begin(), errors.end(), [&](const ParseError& x) {
      return std::tie(x.range.start_line, x.range.start_col) > std::tie(e.range.start_line, e.range.start_col);
    });
    errors.insert(at, std::move(e));
  }
  const bool near_found = !errors.empty();

  file.items = g.take_top_items();

  // A text the grammar read whole, with nothing the raw-text passes look for, gives them nothing
  // to report: skip them.
  const bool read_clean = !near_found && strays.empty() && !g.raw_findings_possible();
  TextPassResult passes = read_clean && !force_passes ? TextPassResult{} : run_text_passes(text);
  file.unclosed = passes.unclosed;
  errors.reserve(errors.size() + passes.section_signs.size() + passes.double_assigns.size() +
                 passes.leading_dots.size() + strays.size() + 1);
  for (auto* group : {&passes.section_signs, &passes.double_assigns, &passes.leading_dots})
    std::move(group->begin(), group->end(), std::back_inserter(errors));
  for (const auto& r : strays) errors.push_back({ParseMessage::shared(kMsg6001), r});
  if (file.unclosed) {
    const std::uint32_t line = last_line(text);
    errors.push_back({ParseMessage::shared(kMsg6000), {line, 0, line, 1}});
  }
  return file;
}

// The text as the parser reads it: no mark, valid UTF-8 (spans must fall on
// character boundaries), cut at a character start within the limit.
std::shared_ptr<const std::string> prepare(std::string_view input) {
  if (input.size() > 2 && has_bom(input)) input.remove_prefix(3);
  std::string owned = is_valid_utf8(input) ? std::string(input) : utf8_lossy(input);
  if (owned.size() > kMaxScriptBytes) {
    std::size_t cut = kMaxScriptBytes;
    while (cut > 0 && !is_char_boundary(owned, cut)) --cut;
    owned.resize(cut);
  }
  return std::make_shared<const std::string>(std::move(owned));
}

}  // namespace

ParsedFile parse_script(std::string_view input) { return parse_prepared(prepare(input), false); }

ParsedFile parse_script(std::shared_ptr<const std::string> text) {
  if (!text) return parse_script(std::string_view());
  const std::string_view input = *text;
  if ((input.size() > 2 && has_bom(input)) || input.size() > kMaxScriptBytes || !is_valid_utf8(input))
    return parse_script(input);
  return parse_prepared(std::move(text), false);
}

ParsedFile parse_script_with_all_passes(std::string_view text) { return parse_prepared(prepare(text), true); }

std::pair<std::uint32_t, std::uint32_t> offset_to_line_col(std::string_view text, std::size_t offset) {
  const std::string_view before = text.substr(0, offset);
  const auto line = static_cast<std::uint32_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t nl = before.rfind('\n');
  return {line, static_cast<std::uint32_t>(nl == std::string_view::npos ? offset : offset - nl - 1)};
}

}  // namespace qmk
