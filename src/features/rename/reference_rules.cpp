#include "features/rename/reference_rules.h"

#include <algorithm>
#include <array>
#include <optional>

#include "data/variable_reads.h"
#include "data/variable_reference.h"
#include "extract/extractor_kernel.h"
#include "utils/ascii_case.h"

namespace qmk {
namespace {

template <std::size_t N>
bool one_of(std::string_view key, const std::array<std::string_view, N>& keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

constexpr std::array<std::string_view, 5> kEventKeys = {"country_event", "state_event", "news_event",
                                                        "unit_leader_event", "operative_leader_event"};
constexpr std::array<std::string_view, 4> kIdeaValueKeys = {"add_ideas", "remove_ideas", "add_timed_idea",
                                                            "swap_ideas"};
constexpr std::array<std::string_view, 2> kIdeaListKeys = {"add_ideas", "remove_ideas"};
constexpr std::array<std::string_view, 2> kSwapIdeaChildren = {"add_idea", "remove_idea"};
constexpr std::array<std::string_view, 3> kAbilityKeys = {"has_ability", "add_ability", "remove_ability"};
// The keys whose value the game reads as a character, in any letter case.
constexpr std::array<std::string_view, 9> kCharacterKeys = {
    "recruit_character", "has_character",         "promote_character",        "retire_character", "character",
    "is_character",      "can_be_country_leader", "show_unit_leaders_tooltip", "scientist"};
bool value_is(const AstValue& value, const ParsedFile& file, std::string_view name) {
  const auto text = value_text(value, file.text_view());
  return text && *text == name;
}

const NodeList* block_of(const AstStatement& s) {
  const auto* block = s.value.block();
  return block ? &block->children : nullptr;
}

bool key_is_quoted(const AstStatement& s, const ParsedFile& file) { return file.key(s).starts_with('"'); }

// The key's name: its text without the quotes of a quoted key.
std::string_view key_name(const AstStatement& s, const ParsedFile& file) { return key_text(s, file.text_view()); }

void key_site(const AstStatement& s, const ParsedFile& file, std::vector<NameSite>& sites) {
  sites.push_back(NameSite{s.key_range(), key_is_quoted(s, file)});
}

void value_site(const AstStatement& s, std::vector<NameSite>& sites) {
  sites.push_back(NameSite{s.value_range, s.value.quoted() != nullptr});
}

// The key rule: a key spelled like the old name is a site.
void key_rule(const AstStatement& s, const ParsedFile& file, std::string_view old_name, std::vector<NameSite>& sites) {
  if (key_name(s, file) == old_name) key_site(s, file, sites);
}

// Statements directly inside `block` whose key is one of `keys` and whose
// value is the old name are sites; true when one was.
template <std::size_t N>
bool named_children_sites(const NodeList& block, const ParsedFile& file, const std::array<std::string_view, N>& keys,
                         std::string_view old_name, std::vector<NameSite>& sites) {
  bool matched = false;
  for (const AstNode& child : block) {
    const auto* c = child.statement();
    if (!c || !one_of(file.key(*c), keys) || !value_is(c->value, file, old_name)) continue;
    value_site(*c, sites);
    matched = true;
  }
  return matched;
}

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
  for (const VariableSpelling& read : variables_read(written)) {
    if (read.index_name != old_name) continue;
    if (read.part.size() == written.size()) {
      sites.push_back(NameSite{range, quoted, is_read});
    } else if (!quoted) {
      if (const auto part = part_range(written, read.part, range)) sites.push_back(NameSite{*part, false, is_read});
    }
  }
}

// An unquoted key or value "var:x" (also "var:ROOT.x", "var:global.x")
// naming the old variable is a site of its variable's part, wherever it stands.
void typed_variable_site(std::string_view written, const LineColRange& range, std::string_view old_name,
                         std::vector<NameSite>& sites) {
  if (!typed_variable(written)) return;
  for (const VariableSpelling& read : variables_read(written))
    if (read.index_name == old_name)
      if (const auto part = part_range(written, read.part, range)) sites.push_back(NameSite{*part, false});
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
  if (!text || typed_variable(*text)) return;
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

bool has_key(const NodeList& block, const ParsedFile& file, std::string_view key) {
  return std::any_of(block.begin(), block.end(), [&](const AstNode& child) {
    const auto* c = child.statement();
    return c && equals_ignore_ascii_case(file.key(*c), key);
  });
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

// Items of `block` (the value of `key`) that hand the old character to
// something other than a character key: the parameters of a localised
// tooltip ("CHARACTER_2 = X" beside "localization_key"), and the values a
// variable operation reads ("set_variable = { seat = X }"). An item under
// a character key is that key's site already.
void character_argument_sites(std::string_view key, const NodeList& block, const ParsedFile& file,
                              std::string_view old_name, std::vector<NameSite>& sites) {
  const bool tooltip = has_key(block, file, "localization_key");
  const bool operation = is_variable_operation(key);
  if (!tooltip && !operation) return;
  const bool short_form = operation && block.size() == 1 && reads_short_form_value(key);
  for (const AstNode& child : block) {
    const auto* c = child.statement();
    if (!c || is_character_key(file.key(*c)) || !value_is(c->value, file, old_name)) continue;
    const std::string_view child_key = file.key(*c);
    if ((tooltip && !equals_ignore_ascii_case(child_key, "localization_key")) || short_form ||
        is_variable_value_key(key, child_key))
      value_site(*c, sites);
  }
}

}  // namespace

bool is_character_key(std::string_view key) {
  return std::any_of(kCharacterKeys.begin(), kCharacterKeys.end(),
                     [&](std::string_view k) { return equals_ignore_ascii_case(key, k); });
}

void visit_key_references(const NodeList& items, const ParsedFile& file, std::string_view old_name,
                          std::vector<NameSite>& sites) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    key_rule(*s, file, old_name, sites);
    if (const NodeList* block = block_of(*s)) visit_key_references(*block, file, old_name, sites);
  }
}

void visit_idea_references(const NodeList& items, const ParsedFile& file, std::string_view old_name,
                           std::vector<NameSite>& sites) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    const std::string_view key = file.key(*s);
    key_rule(*s, file, old_name, sites);
    const NodeList* block = block_of(*s);
    if ((one_of(key, kIdeaValueKeys) || key == "has_idea") && value_is(s->value, file, old_name))
      value_site(*s, sites);
    if (block) {
      // Lists of idea names, and the idea named inside a timed or swapped idea.
      if (one_of(key, kIdeaListKeys)) {
        for (const AstNode& child : *block) {
          const auto* bare = child.bare_value();
          if (bare && value_is(bare->value, file, old_name))
            sites.push_back(NameSite{bare->range, bare->value.quoted() != nullptr});
        }
      } else if (key == "add_timed_idea") {
        named_children_sites(*block, file, std::array<std::string_view, 1>{"idea"}, old_name, sites);
      } else if (key == "swap_ideas") {
        named_children_sites(*block, file, kSwapIdeaChildren, old_name, sites);
      }
      visit_idea_references(*block, file, old_name, sites);
    }
  }
}

void visit_event_references(const NodeList& items, const ParsedFile& file, std::string_view old_name,
                            std::vector<NameSite>& sites) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    const NodeList* block = block_of(*s);
    const std::string_view key = file.key(*s);
    if (one_of(key, kEventKeys)) {
      if (block)
        named_children_sites(*block, file, std::array<std::string_view, 1>{"id"}, old_name, sites);
      else if (value_is(s->value, file, old_name))
        value_site(*s, sites);
    } else if (key == "random_events" && block) {
      // An on-action's weighted events: 100 = X.
      for (const AstNode& child : *block) {
        const auto* c = child.statement();
        if (c && value_is(c->value, file, old_name)) value_site(*c, sites);
      }
    }
    if (block) visit_event_references(*block, file, old_name, sites);
  }
}

void visit_ability_references(const NodeList& items, const ParsedFile& file, std::string_view old_name,
                              std::vector<NameSite>& sites) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    const std::string_view key = file.key(*s);
    key_rule(*s, file, old_name, sites);
    if (const NodeList* block = block_of(*s)) {
      visit_ability_references(*block, file, old_name, sites);
    } else if (one_of(key, kAbilityKeys) && value_is(s->value, file, old_name)) {
      value_site(*s, sites);
    }
  }
}

void visit_character_references(const NodeList& items, const ParsedFile& file, std::string_view old_name,
                                std::vector<NameSite>& sites) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    const std::string_view key = file.key(*s);
    key_rule(*s, file, old_name, sites);
    if (is_character_key(key) && value_is(s->value, file, old_name)) value_site(*s, sites);
    if (const NodeList* block = block_of(*s)) {
      character_argument_sites(key, *block, file, old_name, sites);
      visit_character_references(*block, file, old_name, sites);
    }
  }
}

void visit_variable_references(const NodeList& items, const ParsedFile& file, std::string_view old_name,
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
    if (block) visit_variable_references(*block, file, old_name, sites);
  }
}

void visit_color_code_definitions(const NodeList& items, const ParsedFile& file, std::string_view old_name,
                                  std::vector<NameSite>& sites) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    const NodeList* block = block_of(*s);
    if (!block) continue;
    if (file.key(*s) == "textcolors") {
      for (const AstNode& child : *block)
        if (const auto* c = child.statement(); c && key_name(*c, file) == old_name) key_site(*c, file, sites);
    } else {
      visit_color_code_definitions(*block, file, old_name, sites);
    }
  }
}

ReferenceRules reference_rules_for(RenameCategory category) {
  switch (category) {
    case RenameCategory::Events: return &visit_event_references;
    case RenameCategory::ScriptedTriggers:
    case RenameCategory::ScriptedEffects: return &visit_key_references;
    case RenameCategory::Ideas: return &visit_idea_references;
    case RenameCategory::Characters: return &visit_character_references;
    case RenameCategory::Variables: return &visit_variable_references;
    case RenameCategory::LeaderAbilities: return &visit_ability_references;
    case RenameCategory::TextColors: return &visit_color_code_definitions;
  }
  return nullptr;
}

}  // namespace qmk
