#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "data/variable_reference.h"
#include "extract/name_site.h"
#include "parser/ast.h"
#include "utils/line_col_range.h"

namespace qmk {

// How a variable's name stands at a site: an unquoted token (or its part),
// a whole quoted token, or a reference inside a text ("[?x]"), where a new
// name takes no "|" or bracket either.
enum class VariableSiteForm : std::uint8_t { Plain, Quoted, InText };

// A site of a variable in a script's parse: byte columns of the parse's text.
struct ScriptVariableSite {
  LineColRange range;
  VariableSiteForm form = VariableSiteForm::Plain;
  bool read = false;  // a value read, not the variable's own name item
};

// Receives each site with the spelling read there (its index name and part).
using ScriptVariableSiteSink = std::function<void(const VariableSpelling&, const ScriptVariableSite&)>;

// The one rule of where a script names a variable. In `items` of `file` and
// the blocks below them: the names of the variable operations and the values
// they read, a loop's names of its temporary variables, typed keys and
// values ("var:x", "temp_var:x", "ROOT.var:x", "v" of "x@var:v"), and the
// values the game reads as variables elsewhere (keys that take a number or
// a scope target anywhere or as an item of a block, compared values, names
// of arrays, values behind a scope, random list weights). In the texts of the parse's lines (of line
// `only_line` alone when given): "[?x]" in quoted strings and unquoted values,
// and the scope of a text command ("[x.GetName]"). Of a scoped spelling the
// site is the variable's own part, and each part that holds the scope of a
// later one is a site of its own. With `only` set (an index name), the sites
// of that variable alone, found faster; with it empty, every variable's.
void visit_script_variable_sites(const ParsedFile& file, std::span<const AstNode> items, std::string_view only,
                                 std::optional<std::uint32_t> only_line, const ScriptVariableSiteSink& sink);

// The sites of the old variable in one level of items of `file` and the
// blocks below it (not the texts of its lines), as a rename's rule set.
void visit_variable_references(const NodeList& items, const ParsedFile& file, std::string_view old_name,
                               std::vector<NameSite>& sites);
void visit_variable_references(std::span<const AstNode> items, const ParsedFile& file, std::string_view old_name,
                               std::vector<NameSite>& sites);

// A variable read in one line of text: the spelling and its part's byte span
// in the line. A text only reads a variable: it is one where some file names
// it ("[?x]" alone makes no variable).
struct TextVariablePart {
  VariableSpelling spelling;
  std::size_t start = 0, end = 0;
};

// The variables one line of text reads, in position order: of a "[?...]"
// reference and of a text command's scope ("[my_s.GetName]"), each part that
// can be a variable (`variables_read`; the part before a text command, as
// every part before the last, is a scope: "GER" of "[?GER.GetName]" is
// none, "my_s" of "[?my_s.GetName]" is one). A localisation
// line is read without its comment (a line that starts with "#", and what
// follows a "#" after the value's closing quote; a "#" inside the value is
// text); of a script or interface line only its double-quoted strings (one
// left open goes on to the line's end) and its unquoted "[?...]" references
// are text, a comment left out. The line is read alone, as if no string
// were open before it (`TextVariableLines` reads a text's lines in turn).
std::vector<TextVariablePart> text_variable_parts(std::string_view line, bool localisation);

// Reads the lines of one text in order, each as `text_variable_parts`
// does, and carries a string left open at a line's end (in a localisation
// text, an entry's value) to the lines after: a line that starts inside it
// is text up to its closing quote ("\" escaping the next character in a
// script or interface text; in a localisation text a quote after a "\"
// does not close it), and is read afresh after that quote. A string the
// text never closes is text to the end of its own line alone, as the parser
// reads on at the next line. The lines given are views of `text`, in order,
// without their line ends; every line is given, to `parts` or `pass`.
class TextVariableLines {
 public:
  TextVariableLines(std::string_view text, bool localisation) : text_(text), localisation_(localisation) {}

  // The variables the next line reads.
  std::vector<TextVariablePart> parts(std::string_view line);
  // Passes over the next line without reading its variables.
  void pass(std::string_view line) { pieces(line, nullptr); }
  // Passes over the next lines, `run`: whole lines ended by line feeds, as
  // a script's are, with their line ends. Only the lines that hold a quote,
  // or the close of a string open before, are read.
  void pass_lines(std::string_view run);

 private:
  void pieces(std::string_view line, std::vector<std::string_view>* out);
  void script_pieces(std::string_view rest, std::vector<std::string_view>* out);
  void localisation_pieces(std::string_view rest, std::vector<std::string_view>* out);
  // The offset of the quote that closes a string whose text starts at
  // `from`, searched up to `limit`; npos when none does.
  std::size_t closing_quote(std::size_t from, std::size_t limit);
  std::size_t offset_of(std::string_view piece) const { return static_cast<std::size_t>(piece.data() - text_.data()); }

  std::string_view text_;
  bool localisation_;
  std::size_t string_end_ = std::string_view::npos;  // the closing quote of a string open at a line's start
  std::size_t unclosed_from_ = std::string_view::npos;  // no string whose text starts here or later closes
};

}  // namespace qmk
