/*
 * Builds the scope and parameter sections of a script hover as Markdown, along with the starting
 * scope stack and a lower-casing helper. The functions share no state, and the two optional
 * results pass a missing key on as none.
 */
#include "features/hover/scope_section.h"

#include <algorithm>

#include <fmt/format.h>

#include "data/game_lookups.h"
#include "utils/ascii_case.h"

namespace qmk {

ScopeStack initial_scope_stack(Scope root) { return ScopeStack{ScopeFrame{false, root}}; }

std::optional<std::string> ascii_lowercase_copy(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return ascii_lower(*text);
}

// One matching scope anywhere in the chain decides the heading, and music is tested before
// achievements. An empty chain still gives the plain heading, so the result is never empty.
std::string scope_stack_section(const std::vector<Scope>& scopes) {
  const auto any_of = [&](Scope a, Scope b) {
    return std::any_of(scopes.begin(), scopes.end(), [&](Scope s) { return s == a || s == b; });
  };
  std::string out;
  if (any_of(Scope::MusicStation, Scope::MusicTrack))
    out = "### \xF0\x9F\x8E\xB5 Music Definition Stack\n";
  else if (any_of(Scope::Achievement, Scope::Ribbon))
    out = "### \xF0\x9F\x8F\x86 Achievement Context Stack\n";
  else
    out = "### \xF0\x9F\x94\x8D Scope Stack\n";
  for (std::size_t i = 0; i < scopes.size(); ++i) {
    if (i != 0) out += " > ";
    out += scope_display_name(scopes[i]);
  }
  return out;
}

// None without an enclosing key; the description, type and repeat mark are added only where the
// database has them.
std::optional<std::string> parameter_section(const std::optional<std::string>& enclosing_key,
                                             std::string_view hovered) {
  if (!enclosing_key) return std::nullopt;
  const ParameterDef* parameter = find_parameter(*enclosing_key, hovered);
  if (!parameter) return std::nullopt;
  std::string out = fmt::format("### \xF0\x9F\xA7\xA9 Parameter: `{}` of `{}`\n", hovered, *enclosing_key);
  // The heading already ends its line, so this newline makes the blank line between heading and
  // description.
  if (!parameter->description.empty()) out += fmt::format("\n{}", parameter->description);
  if (!parameter->type.empty())
    out += fmt::format("\n\n**Type:** `{}`{}", parameter->type,
                       parameter->optional ? " \xC2\xB7 optional" : "");
  if (parameter->repeated) out += " \xC2\xB7 may repeat";
  return out;
}

}  // namespace qmk
