#pragma once

// What one application of every whole-file fix must keep and settle, shared
// by the fixture test and the benchmark over the game's largest files: no
// finding of the kinds a fix answers is left, the key/value stream of the
// tree is the same apart from the declared casing and path spelling, and
// every comment stays as written.

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "features/code_actions/code_action_request.h"
#include "features/code_actions/key_fixes.h"
#include "parser/parser.h"
#include "rules/gfx_textures.h"
#include "utils/ascii_case.h"
#include "validation/styling_checks.h"

namespace qmk::test::fix_acceptance {

// Where a byte of a script text lies, as the parser reads it.
enum class Lex : std::uint8_t { Code, Quoted, Comment };

// The lexical place of every byte: quoted text runs from a quote to the next
// one that no backslash escapes; a comment from "#" to the line feed.
inline std::vector<Lex> lex(std::string_view text) {
  std::vector<Lex> out(text.size(), Lex::Code);
  Lex state = Lex::Code;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (state == Lex::Code) {
      if (c == '"') {
        out[i] = Lex::Quoted;
        state = Lex::Quoted;
        continue;
      }
      if (c == '#') state = Lex::Comment;
    } else if (state == Lex::Quoted) {
      out[i] = Lex::Quoted;
      if (c == '\\' && i + 1 < text.size()) {
        out[++i] = Lex::Quoted;
      } else if (c == '"') {
        state = Lex::Code;
      }
      continue;
    } else if (c == '\n') {
      state = Lex::Code;
    }
    out[i] = state;
  }
  return out;
}

inline bool blank(char c) { return c == ' ' || c == '\t'; }
inline bool tight(char c) { return c == '=' || c == '{' || c == '}'; }

// Spaces and tabs next to "=", "{" and "}" removed, outside quotes and comments.
inline std::string without_spacing(std::string_view text) {
  const auto where = lex(text);
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    if (where[i] != Lex::Code || !blank(text[i])) {
      out.push_back(text[i++]);
      continue;
    }
    std::size_t end = i;
    while (end < text.size() && where[end] == Lex::Code && blank(text[end])) ++end;
    const bool before = !out.empty() && tight(out.back());
    const bool after = end < text.size() && where[end] == Lex::Code && tight(text[end]);
    if (!before && !after) out.append(text.substr(i, end - i));
    i = end;
  }
  return out;
}

// Tabs outside quotes and comments as four spaces, and two blanks at the end
// of every line that does not end inside quoted text.
inline std::string tabs_as_spaces_with_trailing_blanks(std::string_view text) {
  const auto where = lex(text);
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n' && where[i] != Lex::Quoted) {
      const bool cr = !out.empty() && out.back() == '\r';
      if (cr) out.pop_back();
      out.append(cr ? "  \r\n" : "  \n");
    } else if (c == '\t' && where[i] == Lex::Code) {
      out.append("    ");
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Every "= {" that opens a block at the end of its line becomes "= # note"
// with the brace on the next line, at the line's indentation.
inline std::string braces_on_next_lines(std::string_view text) {
  const auto where = lex(text);
  std::string out;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') line_start = i + 1;
    if (c != '{' || where[i] != Lex::Code) {
      out.push_back(c);
      continue;
    }
    std::size_t before = out.size();
    while (before > 0 && blank(out[before - 1])) --before;
    std::size_t after = i + 1;
    while (after < text.size() && blank(text[after])) ++after;
    const bool ends_line = after >= text.size() || text[after] == '\n' || text[after] == '\r' ||
                           (text[after] == '#' && where[after] == Lex::Comment);
    if (before == 0 || out[before - 1] != '=' || !ends_line) {
      out.push_back(c);
      continue;
    }
    std::size_t indent = line_start;
    while (indent < i && blank(text[indent])) ++indent;
    out.resize(before);
    out.append(" # note\n");
    out.append(text.substr(line_start, indent - line_start));
    out.push_back('{');
  }
  return out;
}

inline std::string with_crlf(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) out.push_back('\r');
    out.push_back(text[i]);
  }
  return out;
}

// The comments of a text in order, each without the white space at its end.
inline std::vector<std::string> comments(std::string_view text) {
  const auto where = lex(text);
  std::vector<std::string> out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (where[i] != Lex::Comment || (i > 0 && where[i - 1] == Lex::Comment)) continue;
    std::size_t end = i;
    while (end < text.size() && where[end] == Lex::Comment) ++end;
    std::string_view c = text.substr(i, end - i);
    while (!c.empty() && (blank(c.back()) || c.back() == '\r')) c.remove_suffix(1);
    out.emplace_back(c);
  }
  return out;
}

// The keys, operators and values of a tree in order. Keys with a declared
// spelling compare in lower case, texture paths with single forward slashes.
inline void tree_stream(const NodeList& items, std::string_view text, std::vector<std::string>& out) {
  const auto value = [&](const AstValue& v, bool texture) {
    if (const auto* s = v.scalar()) {
      const std::string_view t = text.substr(s->start, s->end - s->start);
      out.push_back(texture ? texture_path_suggestion(t) : std::string(t));
    } else if (const auto* q = v.quoted()) {
      out.push_back(texture ? texture_path_suggestion(q->text) : "\"" + q->text);
    } else if (const auto* n = v.number()) {
      out.push_back(fmt::format("{}", n->value));
    } else if (const auto* b = v.boolean()) {
      out.push_back(b->value ? "yes" : "no");
    } else if (const auto* t = v.tagged_block()) {
      out.push_back(std::string(text.substr(t->tag_start, t->tag_end - t->tag_start)) + "{");
      tree_stream(t->children, text, out);
      out.push_back("}");
    } else if (const auto* block = v.block()) {
      out.push_back("{");
      tree_stream(block->children, text, out);
      out.push_back("}");
    }
  };
  for (const AstNode& node : items) {
    if (const auto* s = node.statement()) {
      std::string key(text.substr(s->key_start, s->key_end - s->key_start));
      const auto spellings = conventional_key_spellings();
      if (std::any_of(spellings.begin(), spellings.end(),
                      [&](std::string_view k) { return equals_ignore_ascii_case(k, key); }))
        std::transform(key.begin(), key.end(), key.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
      out.push_back(key);
      out.push_back(std::string(operator_text(s->op)));
      value(s->value, equals_ignore_ascii_case(key, "texturefile"));
    } else if (const auto* b = node.bare_value()) {
      value(b->value, false);
    }
  }
}

inline std::vector<std::string> tree_stream(std::string_view text) {
  const ParsedFile parsed = parse_script(text);
  std::vector<std::string> out;
  tree_stream(parsed.items, parsed.text_view(), out);
  return out;
}

// Every kind of finding that brings in a whole-file fix.
inline Json every_kind() {
  const auto d = [](const char* code, Json data) {
    Json out{{"code", code},
             {"message", "m"},
             {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 0}}}}}};
    if (!data.is_null()) out["data"] = std::move(data);
    return out;
  };
  return Json::array({d("casing", "name"), d("styling_path_separator", "a"), d("styling_trailing", nullptr),
                      d("styling_indent", nullptr), d("styling_assignment_space", nullptr),
                      d("styling_brace_space", nullptr), d("unnecessary_version", nullptr),
                      d("unescaped_quote", nullptr), d("styling_eof_newline", nullptr), d("QMK3007", "infantry")});
}

// The whole-file fixes of every kind for a text at `uri`.
inline std::vector<CodeActionValue> whole_file_fixes_of(const std::string& uri, std::string text) {
  const auto stored = std::make_shared<const std::string>(std::move(text));
  const auto parsed = std::make_shared<const ParsedFile>(parse_script(stored));
  const Json kinds = every_kind();
  const CodeActionRequest request{uri, "", kinds, [stored] { return stored; }, [parsed] { return parsed; },
                                  [](std::string_view) { return std::optional<std::string>(); }};
  std::vector<CodeActionValue> out;
  for (auto& a : compute_code_actions(request))
    if (!a.diagnostic) out.push_back(std::move(a));
  return out;
}

// The text with the protocol edits of one fix applied (sorted, disjoint).
inline std::string applied(std::string_view text, const std::vector<TextEditValue>& edits) {
  // Protocol lines end at "\r\n", "\n" or a lone "\r".
  std::vector<std::size_t> starts{0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    if (text[i] == '\n' || text[i] == '\r') starts.push_back(i + 1);
  }
  const auto offset = [&](const Position& p) {
    if (p.line >= starts.size()) return text.size();
    std::size_t i = starts[p.line];
    for (std::uint32_t units = 0; units < p.character && i < text.size() && text[i] != '\n' && text[i] != '\r';) {
      const auto c = static_cast<unsigned char>(text[i]);
      const std::size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      units += length == 4 ? 2 : 1;
      i += length;
    }
    return std::min(i, text.size());
  };
  std::string out;
  std::size_t at = 0;
  for (const auto& e : edits) {
    const std::size_t start = offset(e.range.start);
    out.append(text.substr(at, start - at));
    out.append(e.new_text);
    at = offset(e.range.end);
  }
  out.append(text.substr(at));
  return out;
}

// The styling codes a fix answers.
inline std::vector<std::string> codes_of(std::string_view title) {
  if (title == "Remove all trailing whitespaces in this file") return {"styling_trailing"};
  if (title == "Convert all mixed indentation to tabs in this file") return {"styling_indent"};
  if (title == "Surround all assignment operators with spaces in this file") return {"styling_assignment_space"};
  if (title == "Fix all curly brace issues in this file") return {"styling_brace_space"};
  if (title == "Fix all styling issues in this file")
    return {"styling_eof_newline", "styling_trailing", "styling_indent", "styling_assignment_space",
            "styling_brace_space"};
  return {};
}

// What went wrong with the fixes of one text; empty when nothing did.
inline std::vector<std::string> check_fixes(const std::string& uri, const std::string& text) {
  std::vector<std::string> problems;
  const auto before_stream = tree_stream(text);
  const auto before_comments = comments(text);
  for (const CodeActionValue& fix : whole_file_fixes_of(uri, text)) {
    const std::string after = applied(text, fix.edits);
    const ParsedFile parsed = parse_script(after);
    std::vector<Diagnostic> found;
    check_styling(after, uri, &parsed.items, false, found);
    std::map<std::string, std::size_t> left;
    for (const auto& d : found) {
      const auto codes = codes_of(fix.title);
      if (d.code && std::find(codes.begin(), codes.end(), *d.code) != codes.end()) {
        if (left[*d.code]++ == 0)
          problems.push_back(fmt::format("{}: {} left at {}:{}", fix.title, *d.code, d.range.start.line + 1,
                                         d.range.start.character + 1));
      }
    }
    std::vector<std::string> after_stream;
    tree_stream(parsed.items, parsed.text_view(), after_stream);
    if (after_stream != before_stream) {
      const auto diff = std::mismatch(before_stream.begin(), before_stream.end(), after_stream.begin(),
                                      after_stream.end());
      problems.push_back(fmt::format("{}: tree changed at item {} ('{}' became '{}')", fix.title,
                                     diff.first - before_stream.begin(),
                                     diff.first == before_stream.end() ? "" : *diff.first,
                                     diff.second == after_stream.end() ? "" : *diff.second));
    }
    if (comments(after) != before_comments) problems.push_back(fmt::format("{}: comments changed", fix.title));
    for (const CodeActionValue& again : whole_file_fixes_of(uri, after))
      if (again.title == fix.title) problems.push_back(fmt::format("{}: not settled by one application", fix.title));
  }
  return problems;
}

// The original text and its messy variants, by name.
inline std::vector<std::pair<std::string, std::string>> variants(const std::string& text) {
  return {{"as written", text},
          {"spacing removed", without_spacing(text)},
          {"tabs as spaces, trailing blanks", tabs_as_spaces_with_trailing_blanks(text)},
          {"braces on next lines with comments", braces_on_next_lines(text)},
          {"CR LF", with_crlf(text)}};
}

}  // namespace qmk::test::fix_acceptance
