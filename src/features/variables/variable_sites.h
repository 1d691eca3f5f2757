#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "extract/variable_site_rule.h"
#include "parser/ast.h"
#include "utils/line_col_range.h"
#include "utils/text_position.h"

namespace qmk {

struct SymbolIndex;

// A site of a variable in a file: protocol range (UTF-16 columns) of the
// file's text, a leading byte-order mark counted as one character.
struct VariableSite {
  Range range;
  VariableSiteForm form = VariableSiteForm::Plain;
  bool read = false;  // a value read, not the variable's own name item
  friend bool operator==(const VariableSite&, const VariableSite&) = default;
};

// The sites of the variable indexed as `name` in a parsed script: the names
// of the variable operations and the values they read, "var:" values and
// keys, and the text references of quoted strings and unquoted "[?...]"
// values. Of a scoped spelling the site is the variable's own part; in
// position order.
std::vector<ScriptVariableSite> script_variable_sites(const ParsedFile& parse, std::string_view name);

// The sites of the variable indexed as `name` in the file at `path` with
// `text`: a localisation file's text references ("[?x]", and "[x.GetName]"
// where x holds the command's scope), an interface file's ones inside
// quoted strings, a script's `script_variable_sites` (`parse` is
// the parse of `text`; made here when null). Rename edits these sites and
// references list them.
std::vector<VariableSite> variable_sites(std::string_view path, std::string_view text, const ParsedFile* parse,
                                         std::string_view name);

// The variable named at a byte position of a parsed script: its index name
// and the site that holds the position (both ends count; a global
// variable's site holds the "global." before its part too).
struct ScriptVariableAt {
  std::string name;
  ScriptVariableSite site;
};
std::optional<ScriptVariableAt> script_variable_at(const ParsedFile& parse, std::uint32_t line, std::uint32_t col);

// The variable named at a protocol position of the file at `path`: its
// index name and the site of `variable_sites` that holds the position.
struct VariableAt {
  std::string name;
  VariableSite site;
};
std::optional<VariableAt> variable_at(std::string_view path, std::string_view text, const ParsedFile* parse,
                                      Position position);

// What the index knows of a variable's index name: `known`, whether some
// file names it (its operations' items, "var:x"), not only reads it (a
// value, "[?x]"); `tag`, whether it is spelled as a tag that exists, a
// scope and never a variable (none: no tag is known).
struct KnownVariable {
  std::function<bool(std::string_view)> known;
  std::function<bool(std::string_view)> tag;
};

// The index's answers (`VariableMap::knows`, `VariableMap::names_tag`). The
// index must outlive them.
KnownVariable known_variable(const SymbolIndex& index);

// Whether a position names a variable, the one test of hover, definition,
// references and rename: a site of `variable_at` holds it, its name is no
// tag that exists ("GER" of "set_variable = { GER = 1 }" is the tag; "GDP"
// is a variable where no tag GDP exists), and when that site is a value
// read ("value = x", "cost = x", "tag = SWI.x") or a text's ("[?x]",
// "[x.GetName]") it names a known variable. The operation's own name item
// and "var:x" need no more.
std::optional<VariableAt> variable_named_at(std::string_view path, std::string_view text, const ParsedFile* parse,
                                            Position position, const KnownVariable& known);

// `variable_named_at` at a byte position of a parsed script.
std::optional<ScriptVariableAt> script_variable_named_at(const ParsedFile& parse, std::uint32_t line,
                                                         std::uint32_t col, const KnownVariable& known);

}  // namespace qmk
