/*
 * Decides whether a name can be written at a rename site, and writes it there. Instead of listing
 * forbidden characters, name_fits_site puts the name into a one-line script, parses it and
 * compares what comes back.
 */
#include "features/rename/name_spelling.h"

#include <algorithm>
#include <array>

#include "extract/extractor_kernel.h"
#include "parser/parser.h"
#include "utils/ascii_case.h"

namespace qmk {
namespace {

// The one statement of `text`, when it parses without a finding into exactly that.
const AstStatement* only_statement(const ParsedFile& parsed) {
  // A name that breaks the syntax or splits into several items fails here.
  if (!parsed.errors.empty() || parsed.items.size() != 1) return nullptr;
  return parsed.items.front().statement();
}

bool reads_back_as_value(std::string_view name, bool quoted) {
  const ParsedFile parsed = parse_script("k = " + name_at_site(name, quoted));
  const AstStatement* s = only_statement(parsed);
  if (!s || (quoted ? s->value.quoted() == nullptr : s->value.scalar() == nullptr)) return false;
  // Catches a name that parses without errors but comes back changed or cut short.
  return value_text(s->value, parsed.text_view()) == name;
}

bool reads_back_as_key(std::string_view name) {
  const ParsedFile parsed = parse_script(std::string(name) + " = k");
  const AstStatement* s = only_statement(parsed);
  return s && parsed.key(*s) == name;
}

}  // namespace

bool name_fits_site(std::string_view name, bool quoted) {
  if (name.empty() || name.find_first_of("\r\n") != std::string_view::npos) return false;
  return quoted ? reads_back_as_value(name, true) : reads_back_as_value(name, false) && reads_back_as_key(name);
}

bool is_variable_spelling(std::string_view name) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  auto fits = [&](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || digit(c) || c == '_'; };
  // all_of holds for an empty range, so the second test also refuses an empty name; "12" fails,
  // "x1" passes.
  return std::all_of(name.begin(), name.end(), fits) && !std::all_of(name.begin(), name.end(), digit);
}

bool is_scope_keyword(std::string_view name) {
  constexpr std::array<std::string_view, 5> kScopes = {"ROOT", "FROM", "PREV", "THIS", "global"};
  return std::any_of(kScopes.begin(), kScopes.end(), [&](std::string_view s) { return equals_ignore_ascii_case(name, s); });
}

std::string name_at_site(std::string_view name, bool quoted) {
  if (!quoted) return std::string(name);
  std::string out;
  out.reserve(name.size() + 2);
  // Nothing is escaped. reads_back_as_value builds its trial here too, so it tests the same
  // spelling.
  out += '"';
  out += name;
  out += '"';
  return out;
}

}  // namespace qmk
