#include "lsp/check_mode.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "index/scope_resolution.h"
#include "parser/parser.h"
#include "rules/rule_engine.h"
#include "rules/scope_rule.h"
#include "utils/line_index.h"
#include "utils/utf8.h"

namespace qmk {
namespace {

struct FileRead {
  std::optional<std::string> text;
  std::string error;
};

FileRead read_text(const std::string& path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return {std::nullopt, std::strerror(errno)};
  std::string bytes;
  char buffer[1 << 16];
  for (;;) {
    const std::size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
    bytes.append(buffer, n);
    if (n < sizeof buffer) break;
  }
  if (std::ferror(file.get())) return {std::nullopt, std::strerror(errno)};
  if (!is_valid_utf8(bytes)) return {std::nullopt, "stream did not contain valid UTF-8"};
  return {std::move(bytes), {}};
}

}  // namespace

int run_cli_check(const std::string& path, std::FILE* out, std::FILE* err) {
  const FileRead read = read_text(path);
  if (!read.text) {
    fmt::print(err, "Error reading {}: {}\n", path, read.error);
    std::fflush(err);
    return kCheckReadFailure;
  }
  const ParsedFile parsed = parse_script(*read.text);
  const Scope root = root_scope_for_path(path);

  static const IgnorePatternList kNoPatterns;
  const EmptyRuleMaps maps;
  const LineIndex line_index(parsed.text_view());
  const RuleContext context = make_rule_context(maps, RuleContextInputs{
                                                          .game_path = std::nullopt,
                                                          .uri = path,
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
    fmt::print(out, "PARSE {}:{}: {}\n", path, e.range.start_line + 1, e.message);
  std::fflush(out);
  return 0;
}

}  // namespace qmk
