/*
 * Collects numeric assignments from Lua text line by line, following braces instead of parsing the
 * language. Two things carry over between lines: the stack of open table names, and the closing
 * bracket of a long comment still open. For each line scan_code gives the code before a comment
 * and the net brace count; the assignment is then stored under a name built from the stack, and
 * the stack is adjusted. Lookups build their keys with define_key, which must give the same
 * "Category.NAME" form as qualified_name.
 */
#include "parser/defines_parser.h"

#include <vector>

#include "utils/numbers.h"
#include "utils/text_lines.h"
#include "utils/unicode.h"

namespace qmk {
namespace {

// Length of a Lua long-bracket opening ("[[", "[==[") at the start of `s`, 0 if none.
std::size_t long_bracket_open(std::string_view s, std::size_t& level) {
  if (s.empty() || s[0] != '[') return 0;
  std::size_t i = 1;
  while (i < s.size() && s[i] == '=') ++i;
  if (i >= s.size() || s[i] != '[') return 0;
  // Here i is just past the last "=", so "[==[" gives level 2 and a length of 4. The closing
  // bracket must have the same level.
  level = i - 1;
  return i + 1;
}

std::string long_bracket_close(std::size_t level) { return "]" + std::string(level, '=') + "]"; }

// What one line of code holds outside strings and comments.
struct CodeLine {
  std::string_view code;                     // the line up to its comment
  int brace_delta = 0;                       // "{" minus "}"
  std::optional<std::string> comment_close;  // set when a long comment stays open
};

CodeLine scan_code(std::string_view line) {
  CodeLine out;
  out.code = line;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '"' || c == '\'') {
      // Skips a quoted string so that braces and "--" inside it do not count. A backslash also
      // skips the character after it, so an escaped quote does not end the string; an unclosed
      // string runs to the end of the line.
      for (++i; i < line.size() && line[i] != c; ++i) {
        if (line[i] == '\\') ++i;
      }
    } else if (c == '-' && i + 1 < line.size() && line[i + 1] == '-') {
      out.code = line.substr(0, i);
      std::size_t level = 0;
      const std::size_t open = long_bracket_open(line.substr(i + 2), level);
      // Without a long bracket the comment takes the rest of the line, so nothing after it is
      // scanned.
      if (open == 0) break;
      const std::string close = long_bracket_close(level);
      const auto end = line.find(close, i + 2 + open);
      if (end == std::string_view::npos) {
        out.comment_close = close;
        break;
      }
      // Stops on the last character of the closing bracket, because the loop's own increment then
      // moves past it.
      i = end + close.size() - 1;
    } else if (c == '{') {
      ++out.brace_delta;
    } else if (c == '}') {
      --out.brace_delta;
    }
  }
  return out;
}

// "NDefines.NGame.X" and NGame's "X" inside NDefines both give "NGame.X".
std::string qualified_name(const std::vector<std::string>& tables, std::string_view name) {
  std::vector<std::string_view> parts;
  for (const auto& t : tables) {
    if (!t.empty()) parts.push_back(t);
  }
  std::size_t start = 0;
  while (true) {
    const auto dot = name.find('.', start);
    parts.push_back(trim_white_space(name.substr(start, dot == std::string_view::npos ? dot : dot - start)));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  std::string key;
  // With three or more parts the first is dropped: tables NDefines and NGame with name "X" give
  // "NGame.X". Two parts, as in "NGame.X", are kept whole.
  for (std::size_t i = parts.size() >= 3 ? 1 : 0; i < parts.size(); ++i) {
    if (!key.empty()) key += '.';
    key += parts[i];
  }
  return key;
}

// Unnamed tables are pushed as "" so that each closing brace still pops one entry; closing braces
// beyond the open tables are ignored.
void apply_delta(std::vector<std::string>& tables, int delta) {
  for (; delta > 0; --delta) tables.emplace_back();
  for (; delta < 0 && !tables.empty(); ++delta) tables.pop_back();
}

}  // namespace

std::string define_key(std::string_view category, std::string_view name) {
  std::string key;
  if (!category.empty()) {
    key.reserve(category.size() + 1 + name.size());
    key += category;
    key += '.';
  }
  key += name;
  return key;
}

std::optional<double> find_define(const DefinesTable& table, std::string_view category, std::string_view name) {
  const auto it = table.find(define_key(category, name));
  if (it == table.end()) return std::nullopt;
  return it->second;
}

void parse_defines(std::string_view text, DefinesTable& table) {
  std::vector<std::string> tables;  // open tables, innermost last; "" for unnamed ones
  std::optional<std::string> comment_close;
  LineReader lines(skip_bom(text));
  std::string_view line;
  while (lines.next(line)) {
    if (comment_close) {
      const auto end = line.find(*comment_close);
      if (end == std::string_view::npos) continue;
      // Whatever follows the closing bracket is handled as an ordinary line.
      line.remove_prefix(end + comment_close->size());
      comment_close.reset();
    }
    const std::string_view t = trim_white_space(line);
    CodeLine code = scan_code(t);
    comment_close = std::move(code.comment_close);
    const int delta = code.brace_delta;
    // The comment state is updated before this skip, since a line starting with "--[[" can open a
    // comment that continues on later lines.
    if (t.empty() || t.starts_with("--")) continue;
    // An "=" inside a trailing comment makes no assignment.
    const auto eq = code.code.find('=');
    if (eq == std::string_view::npos) {
      apply_delta(tables, delta);
      continue;
    }
    const std::string_view name = trim_white_space(t.substr(0, eq));
    const std::string_view rest = t.substr(eq + 1);
    if (trim_white_space(rest).starts_with('{')) {
      // Only a table left open by this line goes on the stack: "NGame = {" has delta 1 and pushes
      // its name, while "X = { 1, 2 }" has delta 0 and pushes nothing.
      if (delta > 0) {
        tables.emplace_back(name);
        apply_delta(tables, delta - 1);
      } else {
        apply_delta(tables, delta);
      }
      continue;
    }
    // Cuts the comment and then the comma, so "5, -- note" becomes "5". Text that parse_f64 does
    // not accept as a number leaves the table unchanged.
    std::string_view value = rest.substr(0, rest.find("--"));
    value = trim_white_space(value);
    while (!value.empty() && value.back() == ',') value.remove_suffix(1);
    value = trim_white_space(value);
    if (const auto number = parse_f64(value)) table.insert_or_assign(qualified_name(tables, name), *number);
    apply_delta(tables, delta);
  }
}

}  // namespace qmk
