#include "features/variables/variable_rules.h"

#include <algorithm>
#include <optional>

#include "data/variable_reads.h"
#include "data/variable_reference.h"
#include "extract/extractor_kernel.h"
#include "utils/ascii_case.h"

namespace qmk {
namespace {

const NodeList* block_of(const AstStatement& s) {
  const auto* block = s.value.block();
  return block ? &block->children : nullptr;
}

bool key_is_quoted(const AstStatement& s, const ParsedFile& file) { return file.key(s).starts_with('"'); }

// The key's name: its text without the quotes of a quoted key.
std::string_view key_name(const AstStatement& s, const ParsedFile& file) { return key_text(s, file.text_view()); }

// The range of `name`, a part of the one-line token `written` at `range`.
std::optional<LineColRange> part_range(std::string_view written, std::string_view name, const LineColRange& range) {
  if (range.start_line != range.end_line) return std::nullopt;
  const auto offset = static_cast<std::uint32_t>(name.data() - written.data());
  const std::uint32_t start = range.start_col + offset;
  return LineColRange{range.start_line, start, range.start_line, start + static_cast<std::uint32_t>(name.size())};
}

// The sites of the old variable in a token it is read by: the whole token, or
// the variable's own part of a scoped form ("x" of "ROOT.x", "x@GER",
// "global.x", "my_s.x"), and each part that holds the scope it is read in
// ("my_s" of "my_s.x"); quoted tokens only whole. A typed "var:x" is left to
// `typed_variable_site`.
void variable_parts(std::string_view written, const LineColRange& range, bool quoted, std::string_view old_name,
                    std::vector<NameSite>& sites, bool is_read = false) {
  if (typed_variable(written)) return;
  const std::string_view variable = variable_spelling(written).part;
  for (const VariableSpelling& read : variables_read(written)) {
    if (read.index_name != old_name) continue;
    // A part that holds the scope of a later one is read only when known.
    const bool site_read = is_read || read.part.data() != variable.data();
    if (read.part.size() == written.size()) {
      sites.push_back(NameSite{range, quoted, site_read});
    } else if (!quoted) {
      if (const auto part = part_range(written, read.part, range)) sites.push_back(NameSite{*part, false, site_read});
    }
  }
}

// An unquoted key or value "var:x" (also "var:ROOT.x", "var:global.x")
// naming the old variable is a site of its variable's part, wherever it stands.
void typed_variable_site(std::string_view written, const LineColRange& range, std::string_view old_name,
                         std::vector<NameSite>& sites) {
  if (!typed_variable(written)) return;
  const std::string_view variable = variable_spelling(written).part;
  for (const VariableSpelling& read : variables_read(written))
    if (read.index_name == old_name)
      if (const auto part = part_range(written, read.part, range))
        sites.push_back(NameSite{*part, false, read.part.data() != variable.data()});
}

// The statement's value, when it names the old variable, is a site. A value
// `read` as a number counts only when it can name a variable at all (a tag
// or a scope there is no variable).
void variable_value_site(const AstStatement& s, const ParsedFile& file, std::string_view old_name,
                         std::vector<NameSite>& sites, bool read = false) {
  const auto text = value_text(s.value, file.text_view());
  if (!text) return;
  const bool quoted = s.value.quoted() != nullptr;
  if (read && !quoted && !value_names_variable(*text)) return;
  variable_parts(*text, s.value_range, quoted, old_name, sites, read);
}

// A value outside a variable operation that names the old variable: under a
// key that names a variable wherever it stands, written behind a scope
// ("tag = SWI.x", "ROOT.x", "global.x", a list entry "{ SWI.x }"), or under
// a key that takes a number ("cost = x", "cost = my_s.x"). A site the
// operation's own rule gave is not given twice.
void variable_read_site(const AstValue& value, const LineColRange& range, std::string_view key, const ParsedFile& file,
                        std::string_view old_name, std::vector<NameSite>& sites) {
  if (!value.scalar()) return;
  const auto text = value_text(value, file.text_view());
  if (!text || typed_variable(*text) || text->find(variable_spelling(old_name).part) == std::string_view::npos) return;
  const bool explicit_name = names_variable_anywhere(key);
  const std::string_view head = text->substr(0, text->find_first_of("@^?"));
  const auto dot = head.rfind('.');
  const bool behind_scope = dot != std::string_view::npos && is_scope_prefix(head.substr(0, dot));
  if (!explicit_name && !behind_scope && !takes_number(key)) return;
  if (!explicit_name && !value_names_variable(*text)) return;
  std::vector<NameSite> found;
  variable_parts(*text, range, false, old_name, found, !explicit_name);
  for (const NameSite& site : found)
    if (std::none_of(sites.begin(), sites.end(), [&](const NameSite& n) { return n.range == site.range; }))
      sites.push_back(site);
}

// The statement's key, when it names the old variable, is a site.
void variable_key_site(const AstStatement& s, const ParsedFile& file, std::string_view old_name,
                       std::vector<NameSite>& sites) {
  variable_parts(key_name(s, file), s.key_range(), key_is_quoted(s, file), old_name, sites);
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

// The weights of a random list that name the old variable: a key that is no
// number ("random_list = { my_chance = { ... } }").
void random_weight_sites(const NodeList& block, const ParsedFile& file, std::string_view old_name,
                         std::vector<NameSite>& sites) {
  for (const AstNode& child : block) {
    const auto* c = child.statement();
    if (!c || key_is_quoted(*c, file) || !value_names_variable(key_name(*c, file))) continue;
    variable_parts(key_name(*c, file), c->key_range(), false, old_name, sites, true);
  }
}

}  // namespace

void visit_variable_references(const NodeList& items, const ParsedFile& file, std::string_view old_name,
                               std::vector<NameSite>& sites) {
  visit_variable_references(items.vec(), file, old_name, sites);
}

void visit_variable_references(std::span<const AstNode> items, const ParsedFile& file, std::string_view old_name,
                               std::vector<NameSite>& sites) {
  for (const AstNode& item : items) {
    if (const auto* bare = item.bare_value()) variable_read_site(bare->value, bare->range, {}, file, old_name, sites);
    const auto* s = item.statement();
    if (!s) continue;
    const NodeList* block = block_of(*s);
    const std::string_view key = file.key(*s);
    if (!key_is_quoted(*s, file)) typed_variable_site(key, s->key_range(), old_name, sites);
    if (s->value.scalar())
      if (const auto text = value_text(s->value, file.text_view())) typed_variable_site(*text, s->value_range, old_name, sites);
    if (is_variable_operation(key)) {
      if (block) {
        // set_variable = { var = X value = Y }, else the short form set_variable = { X = Y }.
        bool named = false;
        for (const AstNode& child : *block) {
          const auto* c = child.statement();
          if (!c) continue;
          const std::string_view child_key = file.key(*c);
          if (is_variable_name_key(child_key)) {
            named = named || value_text(c->value, file.text_view()).has_value();
            variable_value_site(*c, file, old_name, sites);
          } else if ((is_variable_value_key(key, child_key) || reads_operation_item(key, child_key)) &&
                     c->value.scalar()) {
            variable_value_site(*c, file, old_name, sites, true);
          }
        }
        if (!named) {
          if (const auto* only = short_form_statement(*block, file)) {
            variable_key_site(*only, file, old_name, sites);
            if ((reads_short_form_value(key) || reads_array_short_form_value(key)) && only->value.scalar())
              variable_value_site(*only, file, old_name, sites, true);
          }
        }
      } else {
        variable_value_site(*s, file, old_name, sites);
      }
    } else {
      variable_read_site(s->value, s->value_range, key, file, old_name, sites);
      if (block && equals_ignore_ascii_case(key, "random_list")) random_weight_sites(*block, file, old_name, sites);
    }
    if (block) visit_variable_references(block->vec(), file, old_name, sites);
  }
}

}  // namespace qmk
