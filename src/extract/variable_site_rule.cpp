#include "extract/variable_site_rule.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

#include <algorithm>
#include <tuple>

#include "data/variable_reads.h"
#include "extract/extractor_kernel.h"
#include "parser/loc_parser.h"
#include "utils/ascii_case.h"
#include "utils/text_lines.h"

namespace qmk {
namespace {

const NodeList* block_of(const AstStatement& s) {
  const auto* block = s.value.block();
  return block ? &block->children : nullptr;
}

bool key_is_quoted(const AstStatement& s, const ParsedFile& file) { return file.key(s).starts_with('"'); }

// The key's name: its text without the quotes of a quoted key.
std::string_view key_name(const AstStatement& s, const ParsedFile& file) { return key_text(s, file.text_view()); }

// The range of `part`, a slice of the one-line token `written` standing at
// `range`: after the opening quote of a quoted token, whose text must then
// be spelled as written (no escapes).
std::optional<LineColRange> part_range(std::string_view written, std::string_view part, const LineColRange& range,
                                       bool quoted) {
  if (range.start_line != range.end_line) return std::nullopt;
  const std::uint32_t inner = quoted ? 1 : 0;
  if (range.end_col - range.start_col != written.size() + 2 * inner) return std::nullopt;
  const auto offset = static_cast<std::uint32_t>(part.data() - written.data());
  const std::uint32_t start = range.start_col + inner + offset;
  return LineColRange{range.start_line, start, range.start_line, start + static_cast<std::uint32_t>(part.size())};
}

using RangeKey = std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t>;

RangeKey key_of(const LineColRange& r) { return {r.start_line, r.start_col, r.end_line, r.end_col}; }

// One walk of the rule over a parse, handing each site to the sink.
class SiteWalk {
 public:
  SiteWalk(const ParsedFile& file, std::string_view only, const ScriptVariableSiteSink& sink)
      : file_(file), only_(only), only_part_(only.empty() ? std::string_view() : variable_spelling(only).part),
        sink_(sink) {}

  // `parent`: the key of the block that holds `items`, empty at the top.
  void items(std::span<const AstNode> items, std::string_view parent);

 private:
  bool wanted(const VariableSpelling& spelling) const { return only_.empty() || spelling.names(only_); }
  // Whether a text may hold a site of the wanted variable at all.
  bool may_hold(std::string_view text) const {
    return only_part_.empty() || text.find(only_part_) != std::string_view::npos;
  }

  void give(const VariableSpelling& spelling, const LineColRange& range, bool quoted, bool read) {
    given_.insert(key_of(range));
    sink_(spelling, ScriptVariableSite{range, quoted ? VariableSiteForm::Quoted : VariableSiteForm::Plain, read});
  }

  // `names_variable_anywhere`, `takes_number` and `takes_scope` of a key, asked once per
  // spelling of the key in the file.
  bool key_names_variable(std::string_view key) { return reads_of(key).names_variable; }
  bool key_takes_number(std::string_view key) {
    KeyReads& reads = reads_of(key);
    if (!reads.takes_number) reads.takes_number = takes_number(key);
    return *reads.takes_number;
  }
  bool key_takes_scope(std::string_view key) {
    KeyReads& reads = reads_of(key);
    if (!reads.takes_scope) reads.takes_scope = takes_scope(key);
    return *reads.takes_scope;
  }
  // Whether `key` directly inside a block of `parent` takes a number or a
  // scope target; the items are looked up only under an entry that has any.
  bool item_reads(std::string_view parent, std::string_view key) {
    if (parent.empty()) return false;
    KeyReads& reads = reads_of(parent);
    if (!reads.has_items) reads.has_items = has_read_items(parent);
    return *reads.has_items && (item_takes_number(parent, key) || item_takes_scope(parent, key));
  }

  void parts(std::string_view written, const LineColRange& range, bool quoted, bool is_read, bool unless_given);
  void typed_site(std::string_view written, const LineColRange& range);
  void value_site(const AstStatement& s, bool read);
  void read_site(const AstValue& value, const LineColRange& range, std::string_view key, std::string_view parent,
                 Operator op);
  void key_site(const AstStatement& s);
  void random_weights(const NodeList& block);
  void operation(const AstStatement& s, std::string_view key, const NodeList* block);

  const ParsedFile& file_;
  std::string_view only_;
  std::string_view only_part_;
  const ScriptVariableSiteSink& sink_;
  // The ranges given so far: a value read is not given twice.
  absl::flat_hash_set<RangeKey> given_;

  struct KeyReads {
    bool names_variable = false;
    std::optional<bool> takes_number;
    std::optional<bool> takes_scope;
    std::optional<bool> has_items;  // as a block's key
  };
  KeyReads& reads_of(std::string_view key) {
    auto [it, added] = key_reads_.try_emplace(absl::string_view(key.data(), key.size()));
    if (added) it->second.names_variable = names_variable_anywhere(key);
    return it->second;
  }
  absl::flat_hash_map<absl::string_view, KeyReads> key_reads_;  // keys are texts of the parse
};

// The sites in a token a variable is read by: the whole token, or the
// variable's own part of a scoped form ("x" of "ROOT.x", "x@GER",
// "global.x", "my_s.x"), and each part that holds the scope it is read in
// ("my_s" of "my_s.x"). A quoted token is a site whole, or, spelled without
// escapes, by its parts inside the quotes. A typed "var:x" and a typed
// target ("v" of "x@var:v") are `typed_site`'s.
void SiteWalk::parts(std::string_view written, const LineColRange& range, bool quoted, bool is_read,
                     bool unless_given) {
  if (!may_hold(written) || typed_variable(written)) return;
  const std::string_view variable = variable_spelling(written).part;
  for (const VariableSpelling& read : variables_read(written)) {
    if (read.typed || !wanted(read)) continue;
    // A part that holds the scope of a later one is read only when known.
    const bool site_read = is_read || read.part.data() != variable.data();
    std::optional<LineColRange> at;
    bool whole = read.part.size() == written.size();
    if (whole) {
      at = range;
    } else {
      at = part_range(written, read.part, range, quoted);
    }
    if (!at || (unless_given && given_.contains(key_of(*at)))) continue;
    give(read, *at, quoted && whole, site_read);
  }
}

// An unquoted key or value typed as a variable ("var:x", "var:ROOT.x",
// "var:global.x", "temp_var:x", "ROOT.var:x") names its variable's part
// wherever it stands, and the parts holding its scope when known; a typed
// target after a name names its variable there too ("v" of "x@var:v").
void SiteWalk::typed_site(std::string_view written, const LineColRange& range) {
  if (written.find(':') == std::string_view::npos || !may_hold(written)) return;
  const bool typed = typed_variable(written).has_value();
  for (const VariableSpelling& read : variables_read(written))
    if ((typed || read.typed) && wanted(read))
      if (const auto at = part_range(written, read.part, range, false)) give(read, *at, false, !read.typed);
}

// The statement's value names a variable. A value `read` as a number counts
// only when it can name a variable at all (a tag or a scope there is none).
void SiteWalk::value_site(const AstStatement& s, bool read) {
  const auto text = value_text(s.value, file_.text_view());
  if (!text) return;
  const bool quoted = s.value.quoted() != nullptr;
  if (read && !quoted && !value_names_variable(*text)) return;
  parts(*text, s.value_range, quoted, read, false);
}

// Whether a value is written as a number or a date ("1939.1.1"): digits
// and dots after an optional sign.
bool number_or_date(std::string_view text) {
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
  return !text.empty() && text.find_first_not_of("0123456789.") == std::string_view::npos;
}

bool is_comparison(Operator op) {
  return op == Operator::Lt || op == Operator::Gt || op == Operator::Le || op == Operator::Ge;
}

// A value outside a variable operation that names a variable: under a key
// that names a variable wherever it stands, written behind a scope
// ("tag = SWI.x", "ROOT.x", "global.x", a list entry "{ SWI.x }"), under a
// key that takes a number ("cost = x", "cost = my_s.x") or a scope target
// ("is_ally_with = x"), as an item of a block that takes one
// ("for_loop_effect = { end = x }", "puppet = { target = x }"), or compared
// ("a < x"). A site the operation's own rule gave is not given twice.
void SiteWalk::read_site(const AstValue& value, const LineColRange& range, std::string_view key,
                         std::string_view parent, Operator op) {
  if (!value.scalar()) return;
  const auto text = value_text(value, file_.text_view());
  if (!text || !may_hold(*text)) return;
  // The key's tests first: most values stand where no variable is read.
  const bool explicit_name = key_names_variable(key);
  if (!explicit_name) {
    if (!is_comparison(op) && !key_takes_number(key) && !key_takes_scope(key) && !item_reads(parent, key)) {
      if (text->find('.') == std::string_view::npos) return;
      const std::string_view head = text->substr(0, text->find_first_of("@^?"));
      const auto dot = head.rfind('.');
      if (dot == std::string_view::npos || !is_scope_prefix(head.substr(0, dot))) return;
    }
    if (number_or_date(*text) || !value_names_variable(*text)) return;
  }
  if (typed_variable(*text)) return;
  parts(*text, range, false, !explicit_name, true);
}

void SiteWalk::key_site(const AstStatement& s) {
  parts(key_name(s, file_), s.key_range(), key_is_quoted(s, file_), false, false);
}

// The one statement of an operation's short form "{ x = 1 }", beside which
// the game writes only a "tooltip" or a "compare" item and comments; none
// otherwise.
const AstStatement* short_form_statement(const NodeList& block, const ParsedFile& file) {
  const AstStatement* only = nullptr;
  for (const AstNode& item : block) {
    if (item.comment()) continue;
    const auto* s = item.statement();
    if (!s) return nullptr;
    const std::string_view key = file.key(*s);
    if (equals_ignore_ascii_case(key, "tooltip") || equals_ignore_ascii_case(key, "compare")) continue;
    if (only) return nullptr;
    only = s;
  }
  return only;
}

// The weights of a random list that name a variable: a key that is no
// number ("random_list = { my_chance = { ... } }").
void SiteWalk::random_weights(const NodeList& block) {
  for (const AstNode& child : block) {
    const auto* c = child.statement();
    if (!c || key_is_quoted(*c, file_) || !value_names_variable(key_name(*c, file_))) continue;
    parts(key_name(*c, file_), c->key_range(), false, true, false);
  }
}

// A variable operation: set_variable = { var = X value = Y }, else the short
// form set_variable = { X = Y }, or has_variable = X.
void SiteWalk::operation(const AstStatement& s, std::string_view key, const NodeList* block) {
  if (!block) {
    value_site(s, false);
    return;
  }
  bool named = false;
  for (const AstNode& child : *block) {
    const auto* c = child.statement();
    if (!c) continue;
    const std::string_view child_key = file_.key(*c);
    if (is_variable_name_key(child_key)) {
      named = named || value_text(c->value, file_.text_view()).has_value();
      value_site(*c, false);
    } else if ((is_variable_value_key(key, child_key) || reads_operation_item(key, child_key)) && c->value.scalar()) {
      value_site(*c, true);
    }
  }
  if (named) return;
  if (const auto* only = short_form_statement(*block, file_)) {
    key_site(*only);
    if ((reads_short_form_value(key) || reads_array_short_form_value(key)) && only->value.scalar())
      value_site(*only, true);
  }
}

void SiteWalk::items(std::span<const AstNode> items, std::string_view parent) {
  for (const AstNode& item : items) {
    if (const auto* bare = item.bare_value()) read_site(bare->value, bare->range, {}, {}, Operator::Eq);
    const auto* s = item.statement();
    if (!s) continue;
    const NodeList* block = block_of(*s);
    const std::string_view key = file_.key(*s);
    if (!key_is_quoted(*s, file_)) typed_site(key, s->key_range());
    if (s->value.scalar())
      if (const auto text = value_text(s->value, file_.text_view())) typed_site(*text, s->value_range);
    // A loop's own name of its temporary variable.
    if (!parent.empty() && s->value.scalar() && names_loop_variable(parent, key)) value_site(*s, false);
    if (is_variable_operation(key)) {
      operation(*s, key, block);
    } else {
      read_site(s->value, s->value_range, key, parent, s->op);
      if (block && equals_ignore_ascii_case(key, "random_list")) random_weights(*block);
    }
    if (block) this->items(block->vec(), key);
  }
}

// Whether `before`, the text before a localisation line's first quote,
// opens an entry's value: a key, its colon and version, and blanks.
bool opens_entry_value(std::string_view before) {
  std::size_t i = before.find_first_not_of(" \t");
  const std::size_t key = i;
  while (i < before.size() && is_loc_key_char(before[i])) ++i;
  if (i == key || i >= before.size() || before[i] != ':') return false;
  ++i;
  while (i < before.size() && before[i] >= '0' && before[i] <= '9') ++i;
  return before.find_first_not_of(" \t", i) == std::string_view::npos;
}

}  // namespace

std::vector<TextVariablePart> text_variable_parts(std::string_view line, bool localisation) {
  return TextVariableLines(line, localisation).parts(line);
}

std::vector<TextVariablePart> TextVariableLines::parts(std::string_view line) {
  std::vector<TextVariablePart> out;
  if (line.find('[') == std::string_view::npos) {
    pass(line);
    return out;
  }
  std::vector<std::string_view> texts;
  pieces(line, &texts);
  auto add = [&](const VariableSpelling& spelling) {
    const auto start = static_cast<std::size_t>(spelling.part.data() - line.data());
    out.push_back(TextVariablePart{spelling, start, start + spelling.part.size()});
  };
  for (std::string_view piece : texts) {
    for (const TextReference& ref : text_variables(piece))
      for (const VariableSpelling& read : variables_read(ref.written, ref.command)) add(read);
    for (const VariableSpelling& read : text_scope_variables(piece)) add(read);
  }
  // The "[?...]" reads and the commands' scopes are found apart.
  std::stable_sort(out.begin(), out.end(),
                   [](const TextVariablePart& a, const TextVariablePart& b) { return a.start < b.start; });
  return out;
}

void TextVariableLines::pieces(std::string_view line, std::vector<std::string_view>* out) {
  std::string_view rest = line;
  if (string_end_ != std::string_view::npos) {
    const std::size_t close = string_end_ - offset_of(line);
    if (close >= line.size()) {
      if (out) out->push_back(line);
      return;
    }
    if (out) out->push_back(line.substr(0, close));
    string_end_ = std::string_view::npos;
    rest = line.substr(close + 1);
  }
  // Only a quote opens a string: a line without one passes unread.
  if (!out && rest.find('"') == std::string_view::npos) return;
  if (localisation_) {
    localisation_pieces(rest, out);
  } else {
    script_pieces(rest, out);
  }
}

// The text of a script or interface line from outside a string: its
// strings and its unquoted "[?...]" references, up to a comment.
void TextVariableLines::script_pieces(std::string_view rest, std::vector<std::string_view>* out) {
  const std::size_t end = offset_of(rest) + rest.size();
  for (std::size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '"') {
      const std::size_t close = closing_quote(offset_of(rest) + i + 1, text_.size());
      if (close >= end) {
        // The string goes on to the next line.
        if (out) out->push_back(rest.substr(i + 1));
        string_end_ = close;
        return;
      }
      const std::size_t at = close - offset_of(rest);
      if (out) out->push_back(rest.substr(i + 1, at - i - 1));
      i = at;
    } else if (c == '#') {
      return;
    } else if (c == '[' && rest.substr(i).starts_with("[?")) {
      const std::size_t close = rest.find(']', i);
      if (close == std::string_view::npos) return;
      if (out) out->push_back(rest.substr(i, close + 1 - i));
      i = close;
    }
  }
}

// The text of a localisation line from outside a value: the line up to its
// comment, which starts at a "#" before any quote or after the value's
// closing quote. An entry's value left open goes on to the next line.
void TextVariableLines::localisation_pieces(std::string_view rest, std::vector<std::string_view>* out) {
  const std::size_t open = rest.find('"');
  const std::size_t comment = rest.substr(0, open).find('#');
  if (open == std::string_view::npos || comment != std::string_view::npos) {
    if (out) out->push_back(rest.substr(0, comment));
    return;
  }
  // Only an entry's value goes on to the next line.
  const bool entry = opens_entry_value(rest.substr(0, open));
  if (!out && !entry) return;
  const std::size_t end = offset_of(rest) + rest.size();
  const std::size_t close = closing_quote(offset_of(rest) + open + 1, entry ? text_.size() : end);
  std::size_t cut = std::string_view::npos;
  if (close < end) {
    cut = rest.find('#', close - offset_of(rest));
  } else if (entry) {
    string_end_ = close;
  }
  if (out) out->push_back(rest.substr(0, cut));
}

void TextVariableLines::pass_lines(std::string_view run) {
  for (std::size_t pos = 0; pos < run.size();) {
    // A place in the next line that may change the state: the close of the
    // open string, else a quote.
    std::size_t at = 0;
    if (string_end_ != std::string_view::npos) {
      if (string_end_ >= offset_of(run) + run.size()) return;
      at = string_end_ - offset_of(run);
    } else if ((at = run.find('"', pos)) == std::string_view::npos) {
      return;
    }
    const std::size_t feed = run.rfind('\n', at);
    const std::size_t start = feed == std::string_view::npos || feed < pos ? pos : feed + 1;
    const std::size_t end = std::min(run.find('\n', at), run.size());
    pieces(run.substr(start, end - start), nullptr);
    pos = end + 1;
  }
}

std::size_t TextVariableLines::closing_quote(std::size_t from, std::size_t limit) {
  // Every quote after a string that never closes is escaped by its reading,
  // so a later string never closes either.
  if (limit == text_.size() && from >= unclosed_from_) return std::string_view::npos;
  const std::string_view searched = text_.substr(0, limit);
  for (std::size_t quote = searched.find('"', from); quote != std::string_view::npos;
       quote = searched.find('"', quote + 1)) {
    // Escaped by a "\" before it: in a localisation text any, in a script
    // an odd run of them, as the string is read from `from` on.
    std::size_t slashes = 0;
    while (quote - slashes > from && text_[quote - slashes - 1] == '\\') ++slashes;
    if (slashes == 0 || (!localisation_ && slashes % 2 == 0)) return quote;
  }
  if (limit == text_.size()) unclosed_from_ = std::min(unclosed_from_, from);
  return std::string_view::npos;
}

void visit_script_variable_sites(const ParsedFile& file, std::span<const AstNode> items, std::string_view only,
                                 std::optional<std::uint32_t> only_line, const ScriptVariableSiteSink& sink) {
  SiteWalk(file, only, sink).items(items, {});
  const std::string_view only_part = only.empty() ? std::string_view() : variable_spelling(only).part;
  const std::string_view text = file.text_view();
  TextVariableLines texts(text, false);
  const auto read = [&](std::string_view line, std::uint32_t number) {
    if (line.find('[') == std::string_view::npos ||
        (!only_part.empty() && line.find(only_part) == std::string_view::npos)) {
      texts.pass(line);
      return;
    }
    for (const TextVariablePart& part : texts.parts(line)) {
      if (!only.empty() && !part.spelling.names(only)) continue;
      sink(part.spelling,
           ScriptVariableSite{LineColRange{number, static_cast<std::uint32_t>(part.start), number,
                                           static_cast<std::uint32_t>(part.end)},
                              VariableSiteForm::InText, true});
    }
  };
  const auto line_at = [&](std::size_t start) {
    std::string_view line;
    LineReader(text.substr(start)).next(line);
    return line;
  };
  if (only_line) {
    std::size_t start = 0;
    for (std::uint32_t number = 0; number < *only_line && start < text.size(); ++number) {
      const std::size_t feed = text.find('\n', start);
      start = feed == std::string_view::npos ? text.size() : feed + 1;
    }
    if (start >= text.size()) return;
    texts.pass_lines(text.substr(0, start));
    read(line_at(start), *only_line);
    return;
  }
  // Only a line with a "[" holds a text's site: the lines between are
  // counted and passed, not read.
  std::uint32_t number = 0;
  std::size_t next = 0;  // the start of the first line not yet read or passed, line `number`
  for (std::size_t open = text.find('['); open != std::string_view::npos;) {
    const std::size_t feed = text.rfind('\n', open);
    const std::size_t start = feed == std::string_view::npos ? 0 : feed + 1;
    texts.pass_lines(text.substr(next, start - next));
    number += static_cast<std::uint32_t>(std::count(text.begin() + next, text.begin() + start, '\n'));
    read(line_at(start), number);
    const std::size_t end = text.find('\n', open);
    if (end == std::string_view::npos) break;
    next = end + 1;
    ++number;
    open = text.find('[', next);
  }
}

void visit_variable_references(const NodeList& items, const ParsedFile& file, std::string_view old_name,
                               std::vector<NameSite>& sites) {
  visit_variable_references(items.vec(), file, old_name, sites);
}

void visit_variable_references(std::span<const AstNode> items, const ParsedFile& file, std::string_view old_name,
                               std::vector<NameSite>& sites) {
  if (old_name.empty()) return;
  SiteWalk(file, old_name, [&](const VariableSpelling&, const ScriptVariableSite& site) {
    sites.push_back(NameSite{site.range, site.form == VariableSiteForm::Quoted, site.read});
  }).items(items, {});
}

}  // namespace qmk
