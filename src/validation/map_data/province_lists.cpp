/*
 * Walks parsed script trees for blocks of bare province numbers and warns about those the province
 * lookup lacks. Both checks share one path: check_nested_lists finds the outer blocks at the top
 * level, keyed_block opens the inner ones, and check_province_numbers tests their numbers. The
 * adjacency-rule check parses its own text and reports parse errors first, while the
 * strategic-region check is handed a finished parse and leaves its errors alone.
 */
#include "validation/map_data/province_lists.h"

#include <absl/strings/match.h>
#include <fmt/format.h>

#include "parser/ast.h"
#include "parser/parser.h"
#include "utils/line_index.h"
#include "utils/numbers.h"
#include "validation/diagnostics.h"

namespace qmk {
namespace {

// Rebuilding the view from pointer and length works whether or not Abseil's string_view is the
// same type as the standard one.
absl::string_view as_absl(std::string_view s) { return absl::string_view(s.data(), s.size()); }

// Children of a statement keyed `key` (ASCII case ignored) whose value is a plain block, or a tagged
// one when `allow_tagged`.
const NodeList* keyed_block(const ParsedFile& parsed, const AstNode& node, std::string_view key, bool allow_tagged) {
  const auto* statement = node.statement();
  if (!statement || !absl::EqualsIgnoreCase(as_absl(parsed.key(*statement)), as_absl(key))) return nullptr;
  // The pointer leads into the parsed tree, so it is valid only as long as that tree.
  if (const auto* block = statement->value.block()) return &block->children;
  if (const auto* tagged = statement->value.tagged_block(); tagged && allow_tagged) return &tagged->children;
  return nullptr;
}

// Reports the bare numbers of `list` that are not known provinces.
void check_province_numbers(const MapLookups& lookups, const NodeList& list, const LineIndex& line_index,
                            std::vector<Diagnostic>& diagnostics) {
  for (const auto& item : list) {
    const auto* bare = item.bare_value();
    // Nested statements and values that are not numbers are skipped without a finding.
    if (!bare) continue;
    const auto* number = bare->value.number();
    if (!number) continue;
    // The lookup takes 32-bit ids. A plain cast from floating point would be undefined for a value
    // out of range, such as 5000000000.
    std::uint32_t id = saturating_f64_to_u32(number->value);
    if (is_unknown(lookups.province, id))
      push_diagnostic(diagnostics, make_map_diagnostic(line_index.to_lsp_range(bare->range),
                                                       DiagnosticSeverity::Warning,
                                                       fmt::format("Unknown province ID: {}", id)));
  }
}

// Province lists two levels down: top-level `outer` blocks, then their `inner` blocks.
void check_nested_lists(const MapLookups& lookups, const ParsedFile& parsed, const LineIndex& line_index,
                        std::string_view outer, std::string_view inner, bool inner_tagged,
                        std::vector<Diagnostic>& diagnostics) {
  if (!lookups.province) return;
  for (const auto& top : parsed.items) {
    // The outer block must be a plain one; the caller's tagged flag applies to the inner blocks
    // alone.
    const auto* body = keyed_block(parsed, top, outer, false);
    if (!body) continue;
    // The loop does not stop at the first match, so repeated inner blocks are each checked.
    for (const auto& item : *body)
      if (const auto* list = keyed_block(parsed, item, inner, inner_tagged))
        check_province_numbers(lookups, *list, line_index, diagnostics);
  }
}

}  // namespace

void validate_adjacency_rules(const MapLookups& lookups, std::string_view text, std::vector<Diagnostic>& diagnostics) {
  const ParsedFile parsed = parse_script(text);
  // Built from the parser's own text, not the argument, because error and node ranges count in
  // that text.
  const LineIndex line_index(parsed.text_view());
  // Parse errors are reported before the province lookup is consulted, so they appear even when no
  // provinces are known.
  for (const auto& error : parsed.errors)
    push_diagnostic(diagnostics,
                    make_map_diagnostic(line_index.to_lsp_range(error.range), DiagnosticSeverity::Error, error.message.str()));
  check_nested_lists(lookups, parsed, line_index, "adjacency_rule", "required_provinces", false, diagnostics);
}

void validate_strategic_region_provinces(const MapLookups& lookups, const ParsedFile& parsed,
                                         std::vector<Diagnostic>& diagnostics) {
  // check_nested_lists would return anyway; leaving here also avoids building the line index.
  if (!lookups.province) return;
  const LineIndex line_index(parsed.text_view());
  // Tagged inner blocks are accepted here, unlike required_provinces above, which must be plain.
  check_nested_lists(lookups, parsed, line_index, "strategic_region", "provinces", true, diagnostics);
}

void validate_adjacency_rules(const SymbolIndex& index, std::string_view text, std::vector<Diagnostic>& diagnostics) {
  validate_adjacency_rules(map_lookups_from_index(index), text, diagnostics);
}

void validate_strategic_region_provinces(const SymbolIndex& index, const ParsedFile& parsed,
                                         std::vector<Diagnostic>& diagnostics) {
  validate_strategic_region_provinces(map_lookups_from_index(index), parsed, diagnostics);
}

}  // namespace qmk
