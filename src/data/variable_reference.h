#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qmk {

// A variable reference split into its parts: "ROOT.x", "PREV.PREV.x" and
// "GER.x" name x in another scope, "x@GER", "x^0" and "x?1" name x with a
// target, an index or a default, "global.x" names the global x; a leading
// minus sign or "var:" is not part of it.
struct VariableReference {
  std::string_view name;  // the variable itself, a part of the written text
  bool global = false;    // written "global.x" (any case)
  bool scoped = false;    // written behind a scope
};

VariableReference split_variable_reference(std::string_view written);

// Whether `key` (ASCII-case-insensitive) is a variable operation: it sets,
// changes, tests or clears a variable, or uses an array.
bool is_variable_operation(std::string_view key);

// Whether a block item `child` of a variable operation names its variable
// ("var", "name", "array", "variable", "temp_var").
bool is_variable_name_key(std::string_view child);

// Whether a variable operation's block item `child` (both compared
// ASCII-lower-cased) holds a value the operation reads: "value" of the
// setting, arithmetic and comparing operations, "min" and "max" of a clamp.
bool is_variable_value_key(std::string_view operation, std::string_view child);

// Whether the operation's short form "{ x = value }" reads its value.
bool reads_short_form_value(std::string_view operation);

// How a text names a variable: the name it is indexed and looked up by, and
// the part that is the variable's own name (the tail of the index name, what
// a rename replaces). Every dotted part before the last is a scope (a
// keyword, a tag, a state id, an event target, a variable that holds a
// scope) and the last is the variable: "ROOT.x", "GER.x", "595.x",
// "my_target.x" and "my_event.1.x" name x, as do "x@GER", "x^0", "var:x",
// "temp_var:x" and "ROOT.var:x", and "-x" (a sign is no part of the name).
// A leading "global." (any letter case) keeps its variable a name of its
// own: "global.x", "GLOBAL.x" and "var:global.x" name "global.x" ("x" its
// part).
struct VariableSpelling {
  std::string_view part;  // a slice of the written text
  bool global = false;
  // Typed as a variable ("var:x", "temp_var:x", "ROOT.var:x", "v" of
  // "x@var:v"): it names one whatever the index knows.
  bool typed = false;

  // "x", or "global.x" of a global variable, whatever the case it was written in.
  std::string index_name() const;
  // Whether the index name is `index_name`, without building it.
  bool names(std::string_view index_name) const;
};

VariableSpelling variable_spelling(std::string_view written);

// The name a variable is indexed and looked up by (`variable_spelling`).
std::string variable_index_name(std::string_view written);

// Whether a part is spelled as a country tag is: an upper-case letter,
// then two upper-case letters or digits ("GER", "D01"). Such a spelling is a
// tag only where a tag of that name exists, which the index decides
// (`VariableMap::names_tag`); elsewhere it is a name like any other.
bool shaped_like_tag(std::string_view part);

// Whether one dotted part of a spelling (without its type, target or
// index) can be a variable, in a script value and in a text alike: only
// characters a name holds (letters, digits, "_", "$"; no blank, "(" or
// "?"), and no scope keyword ("THIS", "ROOT", "PREV", "FROM", any letter
// case), "global" or number (a state id). A part spelled as a tag can be
// one; the index tells an existing tag apart.
bool can_be_variable(std::string_view part);

// Every variable a written reference reads, in text order: each dotted part
// before the last that can be a variable holding a scope (`can_be_variable`:
// not a keyword, a state id or a typed target other than "var:"), then the
// variable itself (`variable_spelling`) when it can be one, then those of a
// typed target after it, which hold the scope it is read in. "my_s.my_v"
// reads my_s and my_v, "ROOT.x" only x, "ROOT" and "ROOT.146" none;
// "GER.x" reads GER (a tag of that name makes it none in the index) and x;
// "global.s.x" reads "global.s" and x; "x@var:v" reads x and v. With
// `as_scope` the whole reference stands as a scope (of a text command,
// "[?my_s.GetName]"), and its last part is read as the others.
std::vector<VariableSpelling> variables_read(std::string_view written, bool as_scope = false);

// Whether `prefix` (the text before a variable's name, without the dot)
// names a scope: "ROOT", "FROM", "PREV", "THIS", "global", a spelling of a
// tag (a tag, or a variable of that spelling holding a scope), a state id,
// a typed target such as "var:x", or a dotted chain of these.
bool is_scope_prefix(std::string_view prefix);

// The variable a typed value names, its part: "var:x" (also "var:ROOT.x"),
// "temp_var:x", and "ROOT.var:x" behind a scope; none for any other text
// (a typed target alone, "x@var:v", is none).
std::optional<std::string_view> typed_variable(std::string_view written);

// Whether every dotted part of `written` names a scope itself, a keyword
// ("THIS", "ROOT", "PREV", "FROM", any letter case) or a spelling of a
// country tag: "GER", "PREV.FROM".
bool is_scope_chain(std::string_view written);

// Whether a part of a text's reference is a command called on the scope
// before it: "Get" and an upper-case letter ("GetName", "GetNameDef").
bool is_text_command(std::string_view part);

// A variable reference of a text: a slice of the line, and whether a text
// command follows it, so that it stands as the command's scope.
struct TextReference {
  std::string_view written;
  bool command = false;
};

// The variable references one line of text shows as values ("[?x]",
// "[?x|...]", "[?ROOT.x|...]", "[?global.x^0.GetName]"), in their order: each
// a slice of `line` from after "[?" to before a "|", a "]" or the trailing
// "Get..." commands ("x^0" of "[?x^0.GetName]").
std::vector<TextReference> text_variables(std::string_view line);

// The variables one line of text reads as the scope of a text command
// ("[my_s.GetName]", "[ROOT.my_s.GetNameDef]"): each dotted part before the
// trailing "Get..." commands that can be a variable (`can_be_variable`), in
// their order. A "[?...]" reference is `text_variables`'.
std::vector<VariableSpelling> text_scope_variables(std::string_view line);

// Whether an unquoted value an operation reads names a variable rather than a
// script constant ("@x"), a typed token ("token:x"), a scope ("THIS",
// "PREV.FROM", a state id) or a number: whether its variable part can be
// one (`can_be_variable`; of a spelling of a tag the index decides); a
// typed target after it counts ("x@var:v").
bool value_names_variable(std::string_view written);

}  // namespace qmk
