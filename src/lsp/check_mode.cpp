#include "lsp/check_mode.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "index/scope_resolution.h"
#include "parser/map_config.h"
#include "parser/parser.h"
#include "rules/rule_engine.h"
#include "rules/scope_rule.h"
#include "scanner/ignore.h"
#include "utils/file_text.h"
#include "utils/line_index.h"
#include "utils/paths.h"
#include "utils/utf8.h"
#include "validation/pipeline.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

// Lines to one output; once a write fails, the rest is dropped and nothing
// more is tried.
class Output {
 public:
  explicit Output(std::FILE* file) : file_(file) {}
  ~Output() { finish(); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  template <class... Args>
  void line(fmt::format_string<Args...> format, Args&&... args) {
    if (failed_) return;
    std::string text = fmt::format(format, std::forward<Args>(args)...);
    text.push_back('\n');
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) fail();
  }

  // Writes out what is buffered. The error number of the first failed write;
  // 0 when all went out or the reader closed the pipe (a quiet end).
  int finish() {
    if (!failed_ && !finished_ && std::fflush(file_) != 0) fail();
    finished_ = true;
    return error_ == EPIPE ? 0 : error_;
  }

 private:
  void fail() {
    failed_ = true;
    error_ = errno != 0 ? errno : EIO;
  }

  std::FILE* file_;
  bool failed_ = false;
  bool finished_ = false;
  int error_ = 0;
};

// The mod folder of a file: the nearest folder above it that holds
// descriptor.mod.
std::optional<std::string> mod_root_of(const std::string& key) {
  std::error_code ec;
  for (fs::path folder = fs::path(key).parent_path(); folder.has_relative_path(); folder = folder.parent_path())
    if (fs::is_regular_file(folder / "descriptor.mod", ec)) return to_forward_slashes(folder.native());
  return std::nullopt;
}

// The checked file as the server knows it: by its file key (absolute, links
// resolved), below its mod folder when it lies in one, however the path was
// typed.
struct CheckedFile {
  std::vector<std::string> roots;  // the mod folder, or none
  DocumentIdentity document;
};

CheckedFile locate(const std::string& path) {
  const std::string key = file_key_of_path(path);
  CheckedFile file;
  if (auto root = mod_root_of(key)) file.roots.push_back(std::move(*root));
  file.document = identify_file(key, file.roots);
  return file;
}

// Whether the server reads the file as anything but script: map data, a
// table, prose, a ".yml" file outside localisation, a file it ignores. The
// map settings are the mod folder's.
bool is_not_script(const CheckedFile& file) {
  const MapConfig map_config = file.roots.empty() ? MapConfig{} : load_map_config(file.roots.front());
  return is_map_data_file(file.document, map_config) || is_builtin_ignored(file.document.path) ||
         is_prose_text(file.document, file.roots) || is_stray_yml(file.document);
}

// Checks the text of the file at `path` (as supplied) and prints the result.
void check_text(const std::string& path, const std::string& text, Output& print) {
  const CheckedFile file = locate(path);
  if (is_not_script(file)) {
    print.line("{}: not a script file", path);
    return;
  }
  const DocumentIdentity& document = file.document;
  const ParsedFile parsed = parse_script(text);
  const Scope root = root_scope_for_path(document.path);

  static const IgnorePatternList kNoPatterns;
  const EmptyRuleMaps maps;
  const LineIndex line_index(parsed.text_view());
  const RuleContext context = make_rule_context(maps, RuleContextInputs{
                                                          .game_path = std::nullopt,
                                                          .document = document,
                                                          .text = parsed.text_view(),
                                                          .ignore_localization = kNoPatterns,
                                                          .comments = {},
                                                          .roots = file.roots,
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
    if (syntax_finding_applies(e, document.path))
      print.line("PARSE {}:{}: {}", path, e.range.start_line + 1, e.message.view());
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
  check_text(path, *text, print);
  if (const int failure = print.finish(); failure != 0) {
    Output(err).line("Error writing the findings of {}: {}", path, std::strerror(failure));
    return kCheckWriteFailure;
  }
  return 0;
}

}  // namespace qmk
