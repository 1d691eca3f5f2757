/*
 * Supplies the setup shared by the rule tests: a harness that parses a text, builds the rule
 * context for its path and runs the walker, and a helper that wraps a single stateless rule. The
 * index is passed in by reference and should outlive the harness.
 */
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "index/scope_resolution.h"
#include "index/symbol_index.h"
#include "parser/parser.h"
#include "rules/rule_engine.h"
#include "utils/line_index.h"

namespace qmk::test {

// One parsed text and a context over an index, ready for walk_rules.
struct RuleHarness {
  RuleHarness(std::string_view source, std::string_view uri_text, const SymbolIndex& index,
              bool scope_validation = true, bool styling = false, std::vector<std::string> scan_roots = {},
              std::optional<std::string> game_path = std::nullopt)
      : parsed(parse_script(source)),
        uri(uri_text),
        roots(std::move(scan_roots)),
        document(identify_document(uri, roots)),
        line_index(parsed.text_view()),
        context(make_rule_context(index, RuleContextInputs{
                                             .game_path = std::move(game_path),
                                             .document = document,
                                             .text = parsed.text_view(),
                                             .ignore_localization = no_patterns,
                                             .comments = collect_comments(parsed.items),
                                             .roots = roots,
                                             .line_index = line_index,
                                             .styling_enabled = styling,
                                             .scope_validation_enabled = scope_validation,
                                         })) {}

  // Takes the rules over and destroys them on return, so a rule must leave its results in the
  // diagnostics or in storage of the caller. The root scope follows from the path.
  std::vector<Diagnostic> walk(std::vector<std::unique_ptr<StatelessRule>> stateless,
                               std::vector<std::unique_ptr<StatefulRule>> stateful = {}) {
    std::vector<Diagnostic> out;
    walk_rules(parsed.items, stateful, stateless, context, out, root_scope_for_path(uri));
    return out;
  }

  // Members are built in this order, whatever the initializer list says: text before line_index,
  // uri and roots before document, and all of them before context.
  ParsedFile parsed;
  std::string uri;
  std::vector<std::string> roots;
  DocumentIdentity document;
  IgnorePatternList no_patterns;
  LineIndex line_index;
  RuleContext context;
};

// Forwarding keeps an lvalue argument a reference, so Recorder writes into the caller's vector.
// The vector is filled by push_back because an initializer list cannot give up a unique_ptr.
template <class Rule, class... Args>
std::vector<std::unique_ptr<StatelessRule>> only(Args&&... args) {
  std::vector<std::unique_ptr<StatelessRule>> out;
  out.push_back(std::make_unique<Rule>(std::forward<Args>(args)...));
  return out;
}

}  // namespace qmk::test
