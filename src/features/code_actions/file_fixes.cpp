#include "features/code_actions/file_fixes.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "features/code_actions/edit_set.h"
#include "features/code_actions/json_fields.h"
#include "features/code_actions/layout_fixes.h"
#include "features/code_actions/line_fixes.h"
#include "parser/loc_parser.h"
#include "utils/line_index.h"
#include "utils/text_lines.h"

namespace qmk {
namespace {

// The stored text of one fix: the text without its byte-order mark, which
// every computation reads, and the UTF-16 width of the mark.
struct Stored {
  std::shared_ptr<const std::string> text;
  std::string_view body;
  std::uint32_t shift = 0;
  const NodeList* tree = nullptr;  // the parse's tree when it was made from this text
};

std::optional<Stored> take_stored(const FileFixInputs& inputs) {
  auto text = inputs.text ? inputs.text() : nullptr;
  if (!text) return std::nullopt;
  Stored out;
  out.body = skip_bom(*text);
  out.shift = has_bom(*text) ? 1 : 0;
  if (inputs.parse && inputs.parse->text_view() == out.body) out.tree = &inputs.parse->items;
  out.text = std::move(text);
  return out;
}

// Protocol edits of byte-column edits over `text`, moved past a mark of
// `shift` UTF-16 units on line 0.
std::vector<TextEditValue> converted(const FormattingEdits& edits, std::string_view text, std::uint32_t shift) {
  std::vector<TextEditValue> out;
  out.reserve(edits.size());
  const LineIndex lines(text);
  for (const FormattingEdit& e : edits) {
    Range r = lines.to_lsp_range(e.range);
    if (r.start.line == 0) r.start.character += shift;
    if (r.end.line == 0) r.end.character += shift;
    out.push_back({r, e.text});
  }
  return out;
}

void append(std::vector<TextEditValue>& to, std::vector<TextEditValue> from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

void add_fix(std::vector<CodeActionValue>& actions, std::string title, std::vector<TextEditValue> edits,
             bool preferred = false) {
  if (edits.empty()) return;
  CodeActionValue action;
  action.title = std::move(title);
  action.edits = non_overlapping_edits(std::move(edits));
  action.preferred = preferred;
  actions.push_back(std::move(action));
}

FormattingEdits version_removals(const Stored& stored, std::string_view file_path) {
  FormattingEdits edits;
  const LocFile file = parse_localisation(*stored.text, file_path);
  for (const auto& [key, entry] : file.entries)
    if (const auto hint = version_hint(entry)) edits.push_back({hint->range, ""});
  return edits;
}

FormattingEdits quote_edits(const Stored& stored, std::string_view new_text) {
  FormattingEdits edits;
  for (const Finding& f : check_unescaped_quotes(*stored.text)) edits.push_back({f.range, std::string(new_text)});
  return edits;
}

std::uint32_t bom_shift(const FileFixInputs& inputs) {
  const auto text = inputs.text ? inputs.text() : nullptr;
  return text && has_bom(*text) ? 1 : 0;
}

// The distinct names of the unit-type casing findings, first seen first.
std::vector<std::string> unit_type_names(const Json& diagnostics) {
  std::vector<std::string> names;
  if (!diagnostics.is_array()) return names;
  for (const Json& d : diagnostics) {
    if (string_member(d, "code") != "QMK3007") continue;
    const auto name = string_member(d, "data");
    if (name && std::find(names.begin(), names.end(), *name) == names.end()) names.emplace_back(*name);
  }
  return names;
}

std::vector<TextEditValue> combined_edits(const Stored& stored, const FileFixInputs& inputs) {
  const NodeList& tree = *stored.tree;
  const std::string_view body = stored.body;
  std::vector<TextEditValue> edits;
  const std::string& text = *stored.text;
  if (!text.empty() && text.back() != '\n' && !inputs.uri.ends_with("map/buildings.txt")) {
    Position end = LineIndex(body).offset_to_position(static_cast<std::uint32_t>(body.size()));
    if (end.line == 0) end.character += stored.shift;
    edits.push_back({Range{end, end}, "\n"});
  }
  FormattingEdits found;
  fix_casing_conventions(tree, found, body);
  fix_trailing_whitespace(body, found);
  fix_indentation(body, inputs.uri.ends_with(".yml") ? nullptr : &tree, found);
  fix_assignment_spacing(tree, found, body);
  fix_brace_spacing(tree, found, body);
  fix_brace_newlines(tree, found);
  const FormattingEdits versions = version_removals(stored, inputs.file_path);
  found.insert(found.end(), versions.begin(), versions.end());
  fix_path_separators(tree, found, body);
  // Unescaped quotes are left as they are here; escaping them is a fix of its own.
  const FormattingEdits quotes = quote_edits(stored, "\"");
  found.insert(found.end(), quotes.begin(), quotes.end());
  append(edits, converted(found, body, stored.shift));
  return edits;
}

}  // namespace

std::vector<CodeActionValue> whole_file_fixes(const FileFixFlags& flags, const FileFixInputs& inputs) {
  std::vector<CodeActionValue> actions;
  const ParsedFile* parse = inputs.parse.get();

  // Runs one computation over the parse's own text.
  const auto over_parse = [&](auto&& compute) {
    FormattingEdits edits;
    compute(edits);
    return converted(edits, parse->text_view(), bom_shift(inputs));
  };
  // Runs one computation over the stored text when it is there (and, with
  // `needs_tree`, its parse).
  const auto over_stored = [&](bool needs_tree, auto&& compute) -> std::vector<TextEditValue> {
    const auto stored = take_stored(inputs);
    if (!stored || (needs_tree && !stored->tree)) return {};
    FormattingEdits edits;
    compute(*stored, edits);
    return converted(edits, stored->body, stored->shift);
  };

  if (flags.casing && parse)
    add_fix(actions, "Fix all casing convention issues in this file",
            over_parse([&](FormattingEdits& e) { fix_casing_conventions(parse->items, e, parse->text_view()); }));
  if (flags.path_separators && parse)
    add_fix(actions, "Fix all path separators in this file",
            over_parse([&](FormattingEdits& e) { fix_path_separators(parse->items, e, parse->text_view()); }));
  if (flags.trailing)
    add_fix(actions, "Remove all trailing whitespaces in this file",
            over_stored(false, [](const Stored& s, FormattingEdits& e) { fix_trailing_whitespace(s.body, e); }));
  if (flags.indentation)
    add_fix(actions, "Convert all mixed indentation to tabs in this file",
            over_stored(false, [&](const Stored& s, FormattingEdits& e) {
              fix_indentation(s.body, inputs.uri.ends_with(".yml") ? nullptr : s.tree, e);
            }));
  if (flags.assignment)
    add_fix(actions, "Surround all assignment operators with spaces in this file",
            over_stored(true, [](const Stored& s, FormattingEdits& e) { fix_assignment_spacing(*s.tree, e, s.body); }));
  if (flags.braces)
    add_fix(actions, "Fix all curly brace issues in this file",
            over_stored(true, [](const Stored& s, FormattingEdits& e) {
              fix_brace_spacing(*s.tree, e, s.body);
              fix_brace_newlines(*s.tree, e);
            }));
  if (flags.versions)
    add_fix(actions, "Remove all unnecessary version numbers in this file",
            over_stored(false, [&](const Stored& s, FormattingEdits& e) { e = version_removals(s, inputs.file_path); }));
  if (flags.quotes)
    add_fix(actions, "Escape all unescaped double quotes in this file",
            over_stored(false, [](const Stored& s, FormattingEdits& e) { e = quote_edits(s, "\\\""); }));
  if (flags.any_styling()) {
    if (const auto stored = take_stored(inputs); stored && stored->tree)
      add_fix(actions, "Fix all styling issues in this file", combined_edits(*stored, inputs), true);
  }
  if (flags.unit_type_casing && parse) {
    for (const std::string& name : unit_type_names(inputs.diagnostics))
      add_fix(actions, fmt::format("Fix all '{}' in this file", name), over_parse([&](FormattingEdits& e) {
                fix_unit_type_casing(inputs.unit_types, parse->items, e, parse->text_view(), name);
              }));
    add_fix(actions, "Fix all unit type casing in this file", over_parse([&](FormattingEdits& e) {
              fix_unit_type_casing(inputs.unit_types, parse->items, e, parse->text_view(), std::nullopt);
            }));
  }
  return actions;
}

}  // namespace qmk
