/*
 * Turns a JSON setting into a shared list of compiled RE2 patterns, optionally escaping brackets
 * first so that they match literally.
 */
#include "lsp/ignore_pattern_compiler.h"

namespace qmk {

std::string escape_pattern_brackets(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '[': case ']': case '{': case '}': case '(': case ')':
        // The bracket itself follows below, so "a[1]" becomes "a\[1\]".
        out += '\\';
        break;
      default:
        break;
    }
    out += c;
  }
  return out;
}

std::optional<IgnorePatterns> compile_ignore_patterns(const Json& value, bool escape) {
  if (!value.is_array()) return std::nullopt;
  RE2::Options options;
  options.set_log_errors(false);
  auto list = std::make_shared<IgnorePatternList>();
  for (const auto& element : value) {
    if (!element.is_string()) continue;
    const auto& text = element.get_ref<const std::string&>();
    auto re = std::make_shared<const re2::RE2>(escape ? escape_pattern_brackets(text) : text, options);
    // A pattern that does not compile is skipped without losing the others; an array with none
    // left gives an empty list, not nullopt.
    if (!re->ok()) continue;
    list->push_back(std::move(re));
  }
  return IgnorePatterns(std::move(list));
}

}  // namespace qmk
