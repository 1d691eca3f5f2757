#include "features/code_actions/file_fixes.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "features/code_actions/fix_sequence.h"
#include "features/code_actions/json_fields.h"
#include "features/code_actions/layout_fixes.h"
#include "features/code_actions/line_fixes.h"
#include "parser/loc_parser.h"
#include "utils/line_index.h"
#include "utils/file_extension.h"
#include "utils/text_lines.h"

namespace qmk {
namespace {

// The text one fix runs over: the stored text, or the parse's own text,
// without its byte-order mark; the UTF-16 width of the mark.
struct FixText {
  std::shared_ptr<const std::string> holder;
  std::string_view body;
  std::uint32_t shift = 0;
};

std::optional<FixText> stored_text(const FileFixInputs& inputs) {
  auto text = inputs.text ? inputs.text() : nullptr;
  if (!text) return std::nullopt;
  FixText out;
  out.body = skip_bom(*text);
  out.shift = has_bom(*text) ? 1 : 0;
  out.holder = std::move(text);
  return out;
}

FixText parsed_text(const FileFixInputs& inputs) {
  FixText out;
  out.body = inputs.parse->text_view();
  const auto text = inputs.text ? inputs.text() : nullptr;
  out.shift = text && has_bom(*text) ? 1 : 0;
  return out;
}

// Protocol edits of byte edits over `text`, moved past a mark of `shift`
// UTF-16 units on line 0.
std::vector<TextEditValue> protocol_edits(const std::vector<OffsetEdit>& edits, std::string_view text,
                                          std::uint32_t shift) {
  std::vector<TextEditValue> out;
  if (edits.empty()) return out;
  out.reserve(edits.size());
  const LineIndex lines(text);
  for (const OffsetEdit& e : edits) {
    Range r{lines.offset_to_position(e.start), lines.offset_to_position(e.end)};
    if (r.start.line == 0) r.start.character += shift;
    if (r.end.line == 0) r.end.character += shift;
    out.push_back({r, e.text});
  }
  return out;
}

// What one fix computes and over which text.
struct FixPlan {
  std::vector<FixStep> steps;
  bool requires_parse = false;  // offered only when the document has a parse
  bool with_tree = false;       // the steps get the tree of their text when there is a parse
  bool on_parse = false;        // runs over the parse's text instead of the stored text
  std::size_t reshaping = 0;    // the first steps that may leave work for one another
};

void add_fix(std::vector<CodeActionValue>& actions, std::string title, const FixPlan& plan,
             const FileFixInputs& inputs, bool preferred = false) {
  const ParsedFile* parse = inputs.parse.get();
  if (plan.requires_parse && !parse) return;
  std::optional<FixText> text = plan.on_parse ? parsed_text(inputs) : stored_text(inputs);
  if (!text) return;
  const auto edits = composed_edits(text->body, parse, plan.with_tree && parse, plan.steps, plan.reshaping);
  if (edits.empty()) return;
  CodeActionValue action;
  action.title = std::move(title);
  action.edits = protocol_edits(edits, text->body, text->shift);
  action.preferred = preferred;
  actions.push_back(std::move(action));
}

FixStep version_step(std::string_view file_path) {
  return [path = std::string(file_path)](std::string_view text, const NodeList*, FormattingEdits& edits) {
    const LocFile file = parse_localisation(text, path);
    for (const auto& [key, entry] : file.entries)
      if (const auto hint = version_hint(entry)) edits.push_back({hint->range, ""});
  };
}

void escape_quotes(std::string_view text, const NodeList*, FormattingEdits& edits) {
  for (const Finding& f : check_unescaped_quotes(text)) edits.push_back({f.range, "\\\""});
}

void end_of_file_line_feed(std::string_view text, const NodeList*, FormattingEdits& edits) {
  if (text.empty() || text.back() == '\n') return;
  const std::size_t last = text.rfind('\n');
  const auto line = static_cast<std::uint32_t>(std::count(text.begin(), text.end(), '\n'));
  const auto col = static_cast<std::uint32_t>(last == std::string_view::npos ? text.size() : text.size() - last - 1);
  edits.push_back({{line, col, line, col}, "\n"});
}

// Steps over the tree, which a step run without one skips.
template <class Fn>
FixStep tree_step(Fn fn) {
  return [fn](std::string_view text, const NodeList* tree, FormattingEdits& edits) {
    if (tree) fn(*tree, text, edits);
  };
}

// A layout or key computation of the form (items, edits, text) as a tree step.
using TreeComputation = void (*)(const NodeList& items, FormattingEdits& edits, std::string_view text);

FixStep tree_step(TreeComputation compute) {
  return tree_step([compute](const NodeList& tree, std::string_view text, FormattingEdits& e) { compute(tree, e, text); });
}

FixStep casing_step(const DefinedName& defined) {
  return tree_step([defined](const NodeList& tree, std::string_view text, FormattingEdits& e) {
    fix_casing_conventions(tree, e, text, defined);
  });
}

FixStep path_step() { return tree_step(fix_path_separators); }
FixStep brace_newline_step() { return tree_step(fix_brace_newlines); }
FixStep brace_spacing_step() { return tree_step(fix_brace_spacing); }
FixStep assignment_step() { return tree_step(fix_assignment_spacing); }

void trailing_step(std::string_view text, const NodeList* tree, FormattingEdits& edits) {
  fix_trailing_whitespace(text, tree, edits);
}

void indentation_step(std::string_view text, const NodeList* tree, FormattingEdits& edits) {
  fix_indentation(text, tree, edits);
}

void loc_trailing_step(std::string_view text, const NodeList*, FormattingEdits& edits) {
  fix_localisation_trailing_whitespace(text, edits);
}

void loc_indentation_step(std::string_view text, const NodeList*, FormattingEdits& edits) {
  fix_localisation_indentation(text, edits);
}

// The combined styling fix: every computation, those that move text first,
// then the line-based ones that settle what they left.
// A localisation file is read without a tree, so its steps are the line-based ones.
FixPlan combined_plan(const FileFixInputs& inputs, bool localisation) {
  FixPlan plan{.steps = {}, .requires_parse = true, .with_tree = !localisation};
  if (!localisation)
    plan.steps = {casing_step(inputs.defined_name), path_step(), brace_newline_step(), brace_spacing_step(),
                  assignment_step()};
  // Trailing white space, indentation and the last line feed change nothing the tree steps read.
  plan.reshaping = plan.steps.size();
  if (localisation) plan.steps.push_back(version_step(inputs.file_path));
  plan.steps.push_back(localisation ? loc_trailing_step : trailing_step);
  plan.steps.push_back(localisation ? loc_indentation_step : indentation_step);
  if (!inputs.uri.ends_with("map/buildings.txt")) plan.steps.push_back(end_of_file_line_feed);
  return plan;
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

FixPlan unit_type_plan(const FileFixInputs& inputs, std::optional<std::string> filter) {
  FixPlan plan{.steps = {}, .requires_parse = true, .with_tree = true, .on_parse = true};
  plan.steps.push_back(tree_step([&spelling = inputs.unit_types, filter](const NodeList& tree, std::string_view text,
                                                                         FormattingEdits& e) {
    fix_unit_type_casing(spelling, tree, e, text, filter);
  }));
  return plan;
}

}  // namespace

std::vector<CodeActionValue> whole_file_fixes(const FileFixFlags& flags, const FileFixInputs& inputs) {
  std::vector<CodeActionValue> actions;
  const bool localisation = is_localisation_path(inputs.uri);

  const auto on_parse = [](FixStep step) {
    return FixPlan{.steps = {std::move(step)}, .requires_parse = true, .with_tree = true, .on_parse = true};
  };
  const auto on_tree = [](std::vector<FixStep> steps) {
    const std::size_t reshaping = steps.size() > 1 ? steps.size() : 0;
    return FixPlan{.steps = std::move(steps), .requires_parse = true, .with_tree = true, .reshaping = reshaping};
  };
  // Line-based: without a parse they run without a tree.
  const auto by_lines = [&](FixStep step) { return FixPlan{.steps = {std::move(step)}, .with_tree = !localisation}; };

  if (flags.casing)
    add_fix(actions, "Fix all casing convention issues in this file", on_parse(casing_step(inputs.defined_name)),
            inputs);
  if (flags.path_separators) add_fix(actions, "Fix all path separators in this file", on_parse(path_step()), inputs);
  if (flags.trailing)
    add_fix(actions, "Remove all trailing whitespaces in this file",
            by_lines(localisation ? loc_trailing_step : trailing_step), inputs);
  if (flags.indentation)
    add_fix(actions, "Convert all mixed indentation to tabs in this file",
            by_lines(localisation ? loc_indentation_step : indentation_step), inputs);
  if (flags.assignment)
    add_fix(actions, "Surround all assignment operators with spaces in this file", on_tree({assignment_step()}),
            inputs);
  if (flags.braces)
    add_fix(actions, "Fix all curly brace issues in this file", on_tree({brace_newline_step(), brace_spacing_step()}),
            inputs);
  // Version numbers and quotes are read as a localisation file has them; in
  // a script, quotes around two values on one line are no error.
  if (flags.versions && localisation)
    add_fix(actions, "Remove all unnecessary version numbers in this file", FixPlan{.steps = {version_step(inputs.file_path)}},
            inputs);
  if (flags.quotes && localisation)
    add_fix(actions, "Escape all unescaped double quotes in this file", FixPlan{.steps = {escape_quotes}}, inputs);
  if (flags.any_styling())
    add_fix(actions, "Fix all styling issues in this file", combined_plan(inputs, localisation), inputs, true);
  if (flags.unit_type_casing && inputs.parse) {
    for (const std::string& name : unit_type_names(inputs.diagnostics))
      add_fix(actions, fmt::format("Fix all '{}' in this file", name), unit_type_plan(inputs, name), inputs);
    add_fix(actions, "Fix all unit type casing in this file", unit_type_plan(inputs, std::nullopt), inputs);
  }
  return actions;
}

}  // namespace qmk
