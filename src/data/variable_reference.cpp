/*
 * Takes apart the text of a variable reference: an optional minus sign and type, a dotted chain of
 * scopes, the name, then a target after "@", an index after "^" or a default after "?". Small
 * helpers strip or test one of these, and variable_spelling joins them into a name with its global
 * and typed marks, on which the later queries build. Two scanners pull such references out of
 * brackets in a line of text. The names returned are views into the text passed in, so that text
 * must outlive them; index_name builds a string of its own.
 */
#include "data/variable_reference.h"

#include <algorithm>
#include <array>
#include <utility>

#include "utils/ascii_case.h"

namespace qmk {
namespace {

// Operations whose value is a number or another variable.
constexpr std::array<std::string_view, 19> kValueOperations = {
    "set_variable",        "change_variable",      "add_to_variable",         "subtract_from_variable",
    "multiply_variable",   "divide_variable",      "modulo_variable",         "clamp_variable",
    "round_variable",      "check_variable",       "set_temp_variable",       "set_local_variable",
    "add_to_temp_variable", "subtract_from_temp_variable", "multiply_temp_variable", "divide_temp_variable",
    "modulo_temp_variable", "clamp_temp_variable", "round_temp_variable"};

// The size has to equal the number of names: a spare element would be an empty string, leaving
// op.back() in the static_assert of is_variable_operation no character to read. Each name in
// kValueOperations stands here too.
constexpr std::array<std::string_view, 41> kOperations = {
    "set_variable",          "change_variable",        "has_variable",           "check_variable",
    "add_to_variable",       "subtract_from_variable", "multiply_variable",      "divide_variable",
    "modulo_variable",       "clamp_variable",         "round_variable",         "clear_variable",
    "randomize_variable",    "set_variable_to_random", "clear_array",            "is_in_array",
    "add_to_array",          "resize_array",           "remove_from_array",      "for_each_loop",
    "for_each_scope_loop",   "find_lowest_in_array",   "find_highest_in_array",  "random_scope_in_array",
    "clear_temp_array",      "add_to_temp_array",      "resize_temp_array",      "remove_from_temp_array",
    "set_temp_variable",     "set_local_variable",     "add_to_temp_variable",   "subtract_from_temp_variable",
    "multiply_temp_variable", "divide_temp_variable",  "modulo_temp_variable",   "clamp_temp_variable",
    "round_temp_variable",   "clear_temp_variable",    "randomize_temp_variable", "set_temp_variable_to_random",
    // Sets a temporary variable to a value of the career profile.
    "career_profile_set_temp_variable"};

template <std::size_t N>
bool one_of(std::string_view key, const std::array<std::string_view, N>& keys) {
  return std::any_of(keys.begin(), keys.end(), [&](std::string_view k) { return equals_ignore_ascii_case(key, k); });
}

bool is_value_operation(std::string_view operation) { return one_of(operation, kValueOperations); }

bool is_clamp(std::string_view operation) {
  return equals_ignore_ascii_case(operation, "clamp_variable") ||
         equals_ignore_ascii_case(operation, "clamp_temp_variable");
}

bool is_scope_word(std::string_view part) {
  return equals_ignore_ascii_case(part, "this") || equals_ignore_ascii_case(part, "root") ||
         equals_ignore_ascii_case(part, "prev") || equals_ignore_ascii_case(part, "from");
}

// Whether every dotted part of `text` is a scope `part_is` accepts.
template <class PartTest>
bool is_chain_of(std::string_view text, PartTest part_is) {
  // An empty part reaches the test too: "ROOT." is tested as "ROOT" and "", and an empty text as
  // one empty part, so `part_is` decides about them.
  while (true) {
    const auto dot = text.find('.');
    if (!part_is(text.substr(0, dot))) return false;
    if (dot == std::string_view::npos) return true;
    text.remove_prefix(dot + 1);
  }
}

// A typed target such as "var:x" or "event_target:y".
bool is_typed_target(std::string_view part) {
  const auto colon = part.find(':');
  return colon != std::string_view::npos && colon > 0 && colon + 1 < part.size() &&
         part.find(':', colon + 1) == std::string_view::npos;
}

bool is_global_word(std::string_view part) { return equals_ignore_ascii_case(part, "global"); }

bool is_state_id(std::string_view part) {
  return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
}

constexpr std::string_view kTypedVariable = "var:";
constexpr std::string_view kTypedTemporary = "temp_var:";

// The text after a leading minus sign: "-x" reads x negated.
std::string_view unsigned_text(std::string_view written) {
  return written.size() > 1 && written.front() == '-' ? written.substr(1) : written;
}

// The text after a leading sign and "var:".
std::string_view untyped(std::string_view written) {
  written = unsigned_text(written);
  return written.starts_with(kTypedVariable) ? written.substr(kTypedVariable.size()) : written;
}

// The text after a leading sign and "var:" or "temp_var:"; `typed`, when
// given, tells whether one led.
std::string_view after_type(std::string_view written, bool* typed = nullptr) {
  written = unsigned_text(written);
  // `typed` is raised to true or left alone, so a caller has to start it at false.
  for (const std::string_view type : {kTypedVariable, kTypedTemporary}) {
    if (written.starts_with(type)) {
      if (typed) *typed = true;
      return written.substr(type.size());
    }
  }
  return written;
}

// The text up to a target, an index or a default ("x" of "x@GER").
std::string_view cut_target(std::string_view text) { return text.substr(0, text.find_first_of("@^?")); }

// The reference without its type, target, index or default.
std::string_view head_of(std::string_view written) { return cut_target(after_type(written)); }

// A typed target after the name, "var:v" of "x@var:v".
std::optional<std::string_view> typed_target(std::string_view written) {
  const std::string_view text = after_type(written);
  // For "x@var:v?0" the text after "@" is cut to "var:v". "x@GER" has no type and "x@var:" no name
  // after it, so both give nullopt.
  const auto at = text.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view target = cut_target(text.substr(at + 1));
  if (target.size() <= kTypedVariable.size() || !target.starts_with(kTypedVariable)) return std::nullopt;
  return target;
}

// A character of a variable's own name: a letter (any script), a digit,
// "_", and "$" of a scripted parameter.
bool is_name_char(char c) {
  // The cast matters where char is signed: a byte such as 0xC3 would be negative there and fail
  // the comparison, and with it any UTF-8 letter outside ASCII.
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$' ||
         static_cast<unsigned char>(c) >= 0x80;
}

}  // namespace

bool is_text_command(std::string_view part) {
  return part.size() > 3 && part.starts_with("Get") && part[3] >= 'A' && part[3] <= 'Z';
}

bool shaped_like_tag(std::string_view part) {
  auto upper = [](char c) { return c >= 'A' && c <= 'Z'; };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return part.size() == 3 && upper(part[0]) && (upper(part[1]) || digit(part[1])) && (upper(part[2]) || digit(part[2]));
}

bool can_be_variable(std::string_view part) {
  // Digits are name characters, so "42" has to be turned down by is_state_id; "x1" passes. A word
  // shaped like a tag is accepted.
  return !part.empty() && std::all_of(part.begin(), part.end(), is_name_char) && !is_scope_word(part) &&
         !is_global_word(part) && !is_state_id(part);
}

VariableReference split_variable_reference(std::string_view written) {
  VariableReference ref{untyped(written)};
  // The cut comes before the search for a dot, because a default may hold one: in "x?0.5" the last
  // dot belongs to the number, and the name would come out as "5".
  if (const auto cut = ref.name.find_first_of("@^?"); cut != std::string_view::npos) ref.name = ref.name.substr(0, cut);
  const auto dot = ref.name.rfind('.');
  if (dot == std::string_view::npos) return ref;
  // Global only when "global" is all that precedes the last dot. "global.x" sets `global`;
  // "global.s.x" has its last dot at 8, so it sets `scoped`, as x then belongs to the scope held
  // by s.
  ref.global = dot == 6 && equals_ignore_ascii_case(ref.name.substr(0, 6), "global");
  ref.scoped = !ref.global;
  ref.name = ref.name.substr(dot + 1);
  return ref;
}

bool is_variable_operation(std::string_view key) {
  // Asked of every key of every script: most keys are rejected by their
  // length or their last letter ("...variable", "...array", "...loop",
  // "...random") before any comparison.
  static constexpr auto kLengths = [] {
    std::pair<std::size_t, std::size_t> out{kOperations.front().size(), kOperations.front().size()};
    for (std::string_view op : kOperations) out = {std::min(out.first, op.size()), std::max(out.second, op.size())};
    return out;
  }();
  // Ties the last-letter filter below to the table: a new operation ending in another letter would
  // be rejected by that filter, so it fails the build here until both places are changed.
  static_assert(std::all_of(kOperations.begin(), kOperations.end(), [](std::string_view op) {
    return op.back() == 'e' || op.back() == 'y' || op.back() == 'p' || op.back() == 'm';
  }));
  if (key.size() < kLengths.first || key.size() > kLengths.second) return false;
  const char last = ascii_lower_char(key.back());
  if (last != 'e' && last != 'y' && last != 'p' && last != 'm') return false;
  return one_of(key, kOperations);
}

bool is_variable_name_key(std::string_view child) {
  return one_of(child, std::array<std::string_view, 5>{"var", "name", "array", "variable", "temp_var"});
}

// "global." is written in lower case whatever the script used, so "GLOBAL.x" and "global.x" share
// one index name; the case of the part itself is kept.
std::string VariableSpelling::index_name() const {
  if (!global) return std::string(part);
  std::string out = "global.";
  out += part;
  return out;
}

bool VariableSpelling::names(std::string_view index_name) const {
  if (!global) return index_name == part;
  constexpr std::string_view kGlobal = "global.";
  return index_name.size() == kGlobal.size() + part.size() && index_name.starts_with(kGlobal) &&
         index_name.substr(kGlobal.size()) == part;
}

// Worked through, "-var:ROOT.x@GER" loses the sign and type, then the target, and "ROOT.x" splits
// at its last dot into part "x", not global, typed. The part may be empty, as for "ROOT.", or no
// valid name; that is left to the caller to test.
VariableSpelling variable_spelling(std::string_view written) {
  bool typed = false;
  const std::string_view head = cut_target(after_type(written, &typed));
  const auto dot = head.rfind('.');
  if (dot == std::string_view::npos) return {head, false, typed};
  std::string_view last = head.substr(dot + 1);
  // Typed behind a scope: "ROOT.var:x".
  if (last.starts_with(kTypedVariable)) {
    last.remove_prefix(kTypedVariable.size());
    typed = true;
  }
  return {last, is_global_word(head.substr(0, dot)), typed};
}

std::string variable_index_name(std::string_view written) { return variable_spelling(written).index_name(); }

namespace {

// Each dotted part of `chain` that can be a variable holding a scope, the
// last one too when `with_last`.
void scope_holders(std::string_view chain, bool with_last, std::vector<VariableSpelling>& out) {
  // In "global.s.x" the first dot is at 6, so the part that starts at 7 is s, a global variable.
  // Later parts belong to the scope held before them and get no global mark. "global" itself is
  // turned down by can_be_variable.
  const bool global = chain.find('.') == 6 && is_global_word(chain.substr(0, 6));
  for (std::size_t from = 0;;) {
    const std::size_t dot = chain.find('.', from);
    if (dot == std::string_view::npos && !with_last) return;
    const std::size_t end = dot == std::string_view::npos ? chain.size() : dot;
    const std::string_view part = chain.substr(from, end - from);
    // "global.s.x": the global variable s holds the scope.
    if (can_be_variable(part)) out.push_back({part, global && from == 7});
    if (dot == std::string_view::npos) return;
    from = dot + 1;
  }
}

}  // namespace

// "var:s.x@var:v" yields s as a scope holder, x as the last name and v from the target, in that
// order. The recursion goes one level deep, since typed_target cuts the target at any further "@".
// An index or a default is not looked into.
std::vector<VariableSpelling> variables_read(std::string_view written, bool as_scope) {
  std::vector<VariableSpelling> out;
  scope_holders(head_of(written), as_scope, out);
  // As a scope, the last part was already added as a holder, so going on would add it twice.
  if (as_scope) return out;
  if (const VariableSpelling last = variable_spelling(written); can_be_variable(last.part)) out.push_back(last);
  if (const auto target = typed_target(written)) {
    const std::vector<VariableSpelling> held = variables_read(*target);
    out.insert(out.end(), held.begin(), held.end());
  }
  return out;
}

bool is_scope_prefix(std::string_view prefix) {
  return !prefix.empty() && is_chain_of(prefix, [](std::string_view part) {
    return is_scope_word(part) || is_global_word(part) || shaped_like_tag(part) || is_state_id(part) ||
           is_typed_target(part);
  });
}

std::optional<std::string_view> typed_variable(std::string_view written) {
  const VariableSpelling spelling = variable_spelling(written);
  if (!spelling.typed || spelling.part.empty()) return std::nullopt;
  return spelling.part;
}

bool is_scope_chain(std::string_view written) {
  return is_chain_of(written, [](std::string_view part) { return is_scope_word(part) || shaped_like_tag(part); });
}

std::vector<TextReference> text_variables(std::string_view line) {
  std::vector<TextReference> out;
  for (std::size_t open = line.find("[?"); open != std::string_view::npos; open = line.find("[?", open + 2)) {
    const std::size_t start = open + 2;
    const std::size_t end = line.find_first_of("|]", start);
    // The search runs to the end of the line, so with no closing mark here none can follow for a
    // later "[?" either.
    if (end == std::string_view::npos) break;
    TextReference ref{line.substr(start, end - start)};
    // Commands are peeled off from the right while any remain: "[?ROOT.s.GetName|H]" gives
    // "ROOT.s" with `command` set. A command with no dot before it, "[?GetName]", stays in
    // `written` as it is.
    for (auto dot = ref.written.rfind('.'); dot != std::string_view::npos && is_text_command(ref.written.substr(dot + 1));
         dot = ref.written.rfind('.')) {
      ref.written = ref.written.substr(0, dot);
      ref.command = true;
    }
    if (!ref.written.empty()) out.push_back(ref);
  }
  return out;
}

std::vector<VariableSpelling> text_scope_variables(std::string_view line) {
  std::vector<VariableSpelling> out;
  for (std::size_t open = line.find('['); open != std::string_view::npos; open = line.find('[', open + 1)) {
    const std::size_t start = open + 1;
    if (start < line.size() && line[start] == '?') continue;
    const std::size_t end = line.find_first_of("|]", start);
    if (end == std::string_view::npos) break;
    std::string_view chain = line.substr(start, end - start);
    bool command = false;
    for (auto dot = chain.rfind('.'); dot != std::string_view::npos && is_text_command(chain.substr(dot + 1));
         dot = chain.rfind('.')) {
      chain = chain.substr(0, dot);
      command = true;
    }
    // Without a command the bracket is not taken as a scope chain. "[ROOT.s.GetName]" leaves
    // "ROOT.s" and yields s, while "[GetName]" has no dot, so nothing is peeled off and it is
    // skipped.
    if (!command) continue;
    const std::vector<VariableSpelling> read = variables_read(chain, true);
    out.insert(out.end(), read.begin(), read.end());
  }
  return out;
}

bool is_variable_value_key(std::string_view operation, std::string_view child) {
  if (!is_value_operation(operation)) return false;
  if (equals_ignore_ascii_case(child, "value")) return true;
  return is_clamp(operation) && (equals_ignore_ascii_case(child, "min") || equals_ignore_ascii_case(child, "max"));
}

bool reads_short_form_value(std::string_view operation) { return is_value_operation(operation); }

bool value_names_variable(std::string_view written) {
  written = unsigned_text(written);
  // A target after the name may be typed: "x@var:v".
  const std::string_view head = written.substr(0, written.find_first_of("@^?"));
  // A colon in the head means a type, which typed_variable handles, and a leading "@" leaves no
  // name. The empty test precedes front(), which needs a character.
  if (written.empty() || written.front() == '@' || head.find(':') != std::string_view::npos) return false;
  // Numbers fall out here: "5" is all digits, and "0.5" is split at its dot, leaving "5". "-x" and
  // "ROOT.x" pass as x, "ROOT" does not.
  return can_be_variable(variable_spelling(written).part);
}

}  // namespace qmk
