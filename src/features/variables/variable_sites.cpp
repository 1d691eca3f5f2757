/*
 * Finds the places that name a variable in a script or text file, and the variable that stands
 * under a cursor. Scripts are walked as a parse tree, while other files are read line by line. A
 * cursor lookup first gathers the names that could be meant there, then runs the site search for
 * each and keeps the first site that holds the cursor, so both directions agree on what a site is.
 * Parse results carry byte columns and are turned into editor ranges last, after a skipped
 * byte-order mark is counted back in. The lookups ending in "named_at" also drop names the index
 * does not accept as variables.
 */
#include "features/variables/variable_sites.h"

#include <algorithm>

#include "data/variable_reference.h"
#include "extract/extractor_kernel.h"
#include "index/symbol_at_position.h"
#include "index/symbol_index.h"
#include "parser/parser.h"
#include "utils/file_extension.h"
#include "utils/line_index.h"
#include "utils/text_lines.h"

namespace qmk {
namespace {

// The UTF-8 byte-order mark takes three bytes, though an editor counts it as one character.
constexpr std::uint32_t kBomBytes = 3;

// Whether the parse of `text` counts line 0 from after a byte-order mark.
bool parse_skips_bom(std::string_view text, const ParsedFile& parse) {
  // The sizes are compared because a caller's parse may have kept the mark in its text; its
  // columns then already match and must not be shifted.
  return has_bom(text) && parse.text_view().size() + kBomBytes == text.size();
}

// Compares starts only, so two sites with the same start count as equal and a stable sort leaves
// them in visit order.
bool starts_before(const LineColRange& a, const LineColRange& b) {
  return a.start_line != b.start_line ? a.start_line < b.start_line : a.start_col < b.start_col;
}

// Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole path is taken as the
// file name. An empty path counts as a script.
bool is_script_path(std::string_view path) {
  const std::string_view file = path.substr(path.rfind('/') + 1);
  return path.empty() || extension_is(file, "txt");
}

// Line `number` of a text file, lines ended as the protocol counts them,
// and the variables it reads.
struct TextLine {
  std::string_view text;
  // Starts and ends are byte offsets within `text`, not within the file.
  std::vector<TextVariablePart> parts;
};

// Hands each earlier line to `pass`, so the reader has gone through the lines in order before it
// is asked for the parts of the wanted one. Gives nothing when `number` is past the last line. The
// returned line is a view into `text`.
std::optional<TextLine> text_line(std::string_view text, bool localisation, std::uint32_t number) {
  TextVariableLines texts(text, localisation);
  ProtocolLineReader reader(text);
  std::string_view line;
  for (std::uint32_t at = 0; reader.next(line); ++at) {
    if (at == number) return TextLine{line, texts.parts(line)};
    texts.pass(line);
  }
  return std::nullopt;
}

// The "global." before the part of a global variable: the cursor on it
// names the variable as on the part.
constexpr std::uint32_t kGlobalPrefix = 7;

std::uint32_t prefix_before(std::string_view name) { return name.starts_with("global.") ? kGlobalPrefix : 0; }

// A key or a text value under the cursor.
struct Token {
  std::string_view text;
  bool quoted = false;
};

// Goes down one block per round of the outer loop. A position inside a block but on none of its
// items, such as a blank or a brace, leaves `inner` null and ends the search with nothing.
std::optional<Token> token_at(const ParsedFile& parse, std::uint32_t line, std::uint32_t col) {
  const NodeList* items = &parse.items;
  while (items) {
    const NodeList* inner = nullptr;
    for (const AstNode& node : *items) {
      const AstValue* value = nullptr;
      if (const auto* s = node.statement()) {
        if (range_contains(s->key_range(), line, col))
          return Token{key_text(*s, parse.text_view()), parse.key(*s).starts_with('"')};
        if (!range_contains(s->value_range, line, col)) continue;
        value = &s->value;
      } else if (const auto* bare = node.bare_value()) {
        if (!range_contains(bare->range, line, col)) continue;
        value = &bare->value;
      } else {
        continue;
      }
      // A block is not a token itself: leaving the item loop here makes its children the next
      // level to search.
      if ((inner = value->children())) break;
      const auto text = value_text(*value, parse.text_view());
      if (!text) return std::nullopt;
      return Token{*text, value->quoted() != nullptr};
    }
    items = inner;
  }
  return std::nullopt;
}

// The index names a token may name a variable by: the variables its own
// spelling reads (after a "var:"), and those of the "[?...]" references of a
// quoted one.
std::vector<std::string> candidate_names(const Token& token) {
  // The order matters, since the caller takes the first name that has a site at the cursor: the
  // token's own spelling comes before the references inside its text. Names already listed are
  // skipped.
  std::vector<std::string> out;
  auto add = [&](std::string_view written, bool as_scope) {
    for (const VariableSpelling& read : variables_read(written, as_scope))
      if (std::string name = read.index_name(); std::find(out.begin(), out.end(), name) == out.end())
        out.push_back(std::move(name));
  };
  if (token.quoted) {
    // Quoted, it is a site only whole.
    if (std::string name = variable_index_name(token.text); !name.empty()) out.push_back(std::move(name));
  } else {
    add(token.text, false);
  }
  for (const TextReference& ref : text_variables(token.text)) add(ref.written, ref.command);
  for (const VariableSpelling& read : text_scope_variables(token.text))
    if (std::string name = read.index_name(); std::find(out.begin(), out.end(), name) == out.end())
      out.push_back(std::move(name));
  return out;
}

// The sites of `name` in `items` of the parse, and in the texts of the
// parse's lines (of line `only_line` alone when given), in position order.
std::vector<ScriptVariableSite> sites_in(const ParsedFile& parse, std::span<const AstNode> items,
                                         std::string_view name, std::optional<std::uint32_t> only_line) {
  // `items` must belong to `parse`, as the ranges are read against its text. An empty name has no
  // sites.
  std::vector<ScriptVariableSite> out;
  if (name.empty()) return out;
  visit_script_variable_sites(parse, items, name, only_line,
                              [&](const VariableSpelling&, const ScriptVariableSite& site) { out.push_back(site); });
  std::stable_sort(out.begin(), out.end(), [](const ScriptVariableSite& a, const ScriptVariableSite& b) {
    return starts_before(a.range, b.range);
  });
  return out;
}

// The range of an item: a statement from its key to the end of its value.
std::optional<LineColRange> item_range(const AstNode& item) {
  // A comment gives no range, so a position inside one never selects an item.
  if (const auto* s = item.statement()) {
    const LineColRange key = s->key_range();
    return LineColRange{key.start_line, key.start_col, s->value_range.end_line, s->value_range.end_col};
  }
  if (const auto* bare = item.bare_value()) return bare->range;
  return std::nullopt;
}

// The item whose block holds the innermost item at the position (that item
// itself at the top level), as a list of one; empty when no item holds it.
// A site is decided by its item, the block around it and that block's key,
// all within the list.
std::span<const AstNode> enclosing_item_at(const ParsedFile& parse, std::uint32_t line, std::uint32_t col) {
  // With the cursor on x in "a = { set_variable = { x = 1 } }", the hits are a, set_variable and
  // x, and the result is the set_variable item. Returning only x would lose the key that decides
  // whether x names a variable. The result is a view into the parse, not a copy.
  std::span<const AstNode> items = parse.items.vec();
  std::span<const AstNode> parent, current;
  while (true) {
    std::span<const AstNode> hit;
    for (std::size_t i = 0; i < items.size() && hit.empty(); ++i)
      if (const auto range = item_range(items[i]); range && range_contains(*range, line, col)) hit = items.subspan(i, 1);
    if (hit.empty()) break;
    parent = current;
    current = hit;
    const AstNode& item = hit.front();
    // Only statements and bare values have a range, so a hit that is no statement must be a bare
    // value.
    const AstValue* value = item.statement() ? &item.statement()->value : &item.bare_value()->value;
    const NodeList* children = value->children();
    if (!children) break;
    items = children->vec();
  }
  return parent.empty() ? current : parent;
}

}  // namespace

std::vector<ScriptVariableSite> script_variable_sites(const ParsedFile& parse, std::string_view name) {
  return sites_in(parse, parse.items.vec(), name, std::nullopt);
}

std::vector<VariableSite> variable_sites(std::string_view path, std::string_view text, const ParsedFile* parse,
                                         std::string_view name) {
  std::vector<VariableSite> out;
  // A cheap text search first: a file that lacks the variable's own part is never parsed.
  if (name.empty() || text.find(variable_spelling(name).part) == std::string_view::npos) return out;
  if (is_script_path(path)) {
    // Declared outside the condition because `parse` points into it until the return.
    std::optional<ParsedFile> parsed;
    if (!parse) parse = &parsed.emplace(parse_script(text));
    const bool bom = parse_skips_bom(text, *parse);
    const LineIndex lines(text);
    for (ScriptVariableSite site : script_variable_sites(*parse, name)) {
      // The line index is built over the text with its mark, so first-line columns move by three
      // bytes: a site at 0 to 5 becomes 3 to 8. Later lines are unaffected.
      if (bom && site.range.start_line == 0) site.range.start_col += kBomBytes;
      if (bom && site.range.end_line == 0) site.range.end_col += kBomBytes;
      out.push_back(VariableSite{lines.to_lsp_range(site.range), site.form, site.read});
    }
    return out;
  }
  const std::string_view part_of_name = variable_spelling(name).part;
  TextVariableLines texts(text, is_localisation_path(path));
  ProtocolLineReader reader(text);
  std::uint32_t number = 0;
  for (std::string_view line; reader.next(line); ++number) {
    if (line.find(part_of_name) == std::string_view::npos) {
      // A line without the name still has to go through the reader, which sees every line in
      // order.
      texts.pass(line);
      continue;
    }
    std::vector<std::uint32_t> utf16;
    for (const TextVariablePart& part : texts.parts(line)) {
      if (!part.spelling.names(name)) continue;
      // The offsets are worked out at the first match and reused for the other parts of the line.
      if (utf16.empty()) utf16 = utf16_offsets(line);
      out.push_back(VariableSite{Range{{number, utf16[part.start]}, {number, utf16[part.end]}},
                                 VariableSiteForm::InText, true});
    }
  }
  return out;
}

std::optional<ScriptVariableAt> script_variable_at(const ParsedFile& parse, std::uint32_t line, std::uint32_t col) {
  const auto token = token_at(parse, line, col);
  if (!token) return std::nullopt;
  // Searching the enclosing item alone gives the same decision as walking the whole file, at far
  // less cost.
  const std::span<const AstNode> around = enclosing_item_at(parse, line, col);
  for (const std::string& name : candidate_names(*token))
    for (const ScriptVariableSite& site : sites_in(parse, around, name, line)) {
      LineColRange holding = site.range;
      // For a global variable whose part starts at column 12, the cursor is accepted from column
      // 5. The min stops the unsigned column from wrapping below 0. The returned site keeps its
      // own narrower range.
      holding.start_col -= std::min(holding.start_col, prefix_before(name));
      if (range_contains(holding, line, col)) return ScriptVariableAt{name, site};
    }
  return std::nullopt;
}

std::optional<VariableAt> variable_at(std::string_view path, std::string_view text, const ParsedFile* parse,
                                      Position position) {
  std::vector<std::string> names;
  if (is_script_path(path)) {
    std::optional<ParsedFile> parsed;
    if (!parse) parse = &parsed.emplace(parse_script(text));
    // The editor counts a byte-order mark as one character.
    Position in_parse = position;
    // Takes the mark's one character off a first-line position; a cursor before the mark stays at
    // 0.
    if (parse_skips_bom(text, *parse) && in_parse.line == 0)
      in_parse.character = in_parse.character > 0 ? in_parse.character - 1 : 0;
    const auto [line, col] = position_to_byte_column(parse->text_view(), in_parse.line, in_parse.character);
    const auto found = script_variable_at(*parse, line, col);
    if (!found) return std::nullopt;
    // The site as `variable_sites` gives it.
    ScriptVariableSite site = found->site;
    // Puts the three bytes back, since the range is converted against the text that includes the
    // mark.
    if (parse_skips_bom(text, *parse)) {
      if (site.range.start_line == 0) site.range.start_col += kBomBytes;
      if (site.range.end_line == 0) site.range.end_col += kBomBytes;
    }
    return VariableAt{found->name, VariableSite{LineIndex(text).to_lsp_range(site.range), site.form, site.read}};
  } else {
    const auto line = text_line(text, is_localisation_path(path), position.line);
    if (!line) return std::nullopt;
    const std::vector<std::uint32_t> utf16 = utf16_offsets(line->text);
    const std::size_t at = utf16_to_byte_offset(utf16, position.character);
    // The end is inclusive, so a cursor right after the name counts. A global part at bytes 10 to
    // 14 is accepted from 3 to 14.
    for (const TextVariablePart& part : line->parts)
      if (at + (part.spelling.global ? kGlobalPrefix : 0) >= part.start && at <= part.end)
        names.push_back(part.spelling.index_name());
  }
  const auto holds = [&](Range r, std::string_view name) {
    r.start.character -= std::min(r.start.character, prefix_before(name));
    return r.start.line <= position.line && position.line <= r.end.line &&
           (r.start.line < position.line || r.start.character <= position.character) &&
           (position.line < r.end.line || position.character <= r.end.character);
  };
  // Only text files get here, the script branch having returned. Sites come from the full search,
  // so the answer is one that `variable_sites` also gives.
  for (const std::string& name : names)
    for (const VariableSite& site : variable_sites(path, text, parse, name))
      if (holds(site.range, name)) return VariableAt{name, site};
  return std::nullopt;
}

// Both functions hold a reference to `index`, which must outlive the result.
KnownVariable known_variable(const SymbolIndex& index) {
  return {[&index](std::string_view name) { return index.variable_occurrences.knows(name); },
          [&index](std::string_view name) { return index.variable_occurrences.names_tag(name); }};
}

namespace {

// Whether a site's name is a variable by what the index knows.
bool names_a_variable(std::string_view name, bool read, const KnownVariable& known) {
  // A tag is refused even where the site is no read. Otherwise a site that is no read is enough by
  // itself, while a read also needs the index to know the name. With no `known` function, every
  // read is refused.
  if (known.tag && known.tag(name)) return false;
  return !read || (known.known && known.known(name));
}

}  // namespace

std::optional<VariableAt> variable_named_at(std::string_view path, std::string_view text, const ParsedFile* parse,
                                            Position position, const KnownVariable& known) {
  auto found = variable_at(path, text, parse, position);
  if (!found || !names_a_variable(found->name, found->site.read, known)) return std::nullopt;
  return found;
}

// Takes the line and byte column of the parse, not an editor position, and returns the site in the
// same columns.
std::optional<ScriptVariableAt> script_variable_named_at(const ParsedFile& parse, std::uint32_t line,
                                                         std::uint32_t col, const KnownVariable& known) {
  auto found = script_variable_at(parse, line, col);
  if (!found || !names_a_variable(found->name, found->site.read, known)) return std::nullopt;
  return found;
}

}  // namespace qmk
