#include "lsp/check_mode.h"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <vector>

#include "index/scope_resolution.h"
#include "parser/parser.h"
#include "rules/rule_engine.h"
#include "rules/scope_rule.h"
#include "utils/file_text.h"
#include "utils/line_index.h"
#include "utils/utf8.h"

namespace qmk {

int run_cli_check(const std::string& path, std::FILE* out, std::FILE* err) {
  std::string error;
  std::optional<std::string> text = read_file_bytes(path, &error);
  if (text && !is_valid_utf8(*text)) {
    text.reset();
    error = "stream did not contain valid UTF-8";
  }
  if (!text) {
    fmt::print(err, "Error reading {}: {}\n", path, error);
    std::fflush(err);
    return kCheckReadFailure;
  }
  const ParsedFile parsed = parse_script(*text);
  const Scope root = root_scope_for_path(path);

  static const IgnorePatternList kNoPatterns;
  const EmptyRuleMaps maps;
  const LineIndex line_index(parsed.text_view());
  const DocumentIdentity document = identify_file(path, {});
  const RuleContext context = make_rule_context(maps, RuleContextInputs{
                                                          .game_path = std::nullopt,
                                                          .document = document,
                                                          .text = parsed.text_view(),
                                                          .ignore_localization = kNoPatterns,
                                                          .comments = {},
                                                          .roots = {},
                                                          .line_index = line_index,
                                                          .styling_enabled = false,
                                                          .scope_validation_enabled = true,
                                                      });
  std::vector<std::unique_ptr<StatelessRule>> rules;
  rules.push_back(std::make_unique<ScopeRule>());
  std::vector<Diagnostic> diagnostics;
  walk_rules(parsed.items, {}, rules, context, diagnostics, root);

  if (diagnostics.empty()) fmt::print(out, "No diagnostics for {}\n", path);
  for (const Diagnostic& d : diagnostics)
    fmt::print(out, "{}:{}:{}: {} [{}]\n", path, d.range.start.line + 1, d.range.start.character + 1, d.message,
               d.code ? *d.code : std::string("?"));
  for (const ParseError& e : parsed.errors)
    fmt::print(out, "PARSE {}:{}: {}\n", path, e.range.start_line + 1, e.message.view());
  std::fflush(out);
  return 0;
}

}  // namespace qmk
