#include "lsp/check_mode.h"

#include <fmt/format.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "index/scope_resolution.h"
#include "parser/map_config.h"
#include "parser/parser.h"
#include "rules/rule_engine.h"
#include "rules/scope_rule.h"
#include "utils/file_text.h"
#include "utils/line_index.h"
#include "utils/utf8.h"
#include "validation/pipeline.h"

namespace qmk {
namespace {

// Lines to one output; once a write fails (a reader that closed the pipe),
// the rest is dropped and nothing more is tried.
class Output {
 public:
  explicit Output(std::FILE* file) : file_(file) {}
  ~Output() {
    if (!failed_) std::fflush(file_);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  template <class... Args>
  void line(fmt::format_string<Args...> format, Args&&... args) {
    if (failed_) return;
    std::string text = fmt::format(format, std::forward<Args>(args)...);
    text.push_back('\n');
    failed_ = std::fwrite(text.data(), 1, text.size(), file_) != text.size();
  }

 private:
  std::FILE* file_;
  bool failed_ = false;
};

// The map settings of the content root a file lies in: the folder above its
// "map" folder, when it has one.
MapConfig map_config_of(const DocumentIdentity& document) {
  const std::string_view path = document.path;
  const std::size_t map = path.rfind("/map/");
  return load_map_config(map == std::string_view::npos ? std::string_view(".") : path.substr(0, map));
}

}  // namespace

int run_cli_check(const std::string& path, std::FILE* out, std::FILE* err) {
  std::string error;
  std::optional<std::string> text = read_file_bytes(path, &error);
  if (text && !is_valid_utf8(*text)) {
    text.reset();
    error = "stream did not contain valid UTF-8";
  }
  if (!text) {
    Output(err).line("Error reading {}: {}", path, error);
    return kCheckReadFailure;
  }
  Output print(out);
  const DocumentIdentity document = identify_file(path, {});
  if (is_map_data_file(document, map_config_of(document))) {
    print.line("{}: not a script file", path);
    return 0;
  }
  const ParsedFile parsed = parse_script(*text);
  const Scope root = root_scope_for_path(path);

  static const IgnorePatternList kNoPatterns;
  const EmptyRuleMaps maps;
  const LineIndex line_index(parsed.text_view());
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

  if (diagnostics.empty()) print.line("No diagnostics for {}", path);
  for (const Diagnostic& d : diagnostics)
    print.line("{}:{}:{}: {} [{}]", path, d.range.start.line + 1, d.range.start.character + 1, d.message,
               d.code ? std::string_view(*d.code) : std::string_view("?"));
  for (const ParseError& e : parsed.errors)
    if (syntax_finding_applies(e, path)) print.line("PARSE {}:{}: {}", path, e.range.start_line + 1, e.message.view());
  return 0;
}

}  // namespace qmk
