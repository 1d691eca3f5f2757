#include "features/rename/reference_rules.h"

#include <algorithm>
#include <array>

#include "data/variable_reference.h"
#include "extract/extractor_kernel.h"
#include "extract/variable_site_rule.h"
#include "utils/ascii_case.h"

namespace qmk {
namespace {

template <std::size_t N>
bool one_of(std::string_view key, const std::array<std::string_view, N>& keys) {
  return std::find(keys.begin(), keys.end(), key) != keys.end();
}

constexpr std::array<std::string_view, 5> kEventKeys = {"country_event", "state_event", "news_event",
                                                        "unit_leader_event", "operative_leader_event"};
// The outcomes of a border war's side: the events fired when it ends.
constexpr std::array<std::string_view, 3> kBorderWarEvents = {"on_win", "on_lose", "on_cancel"};
constexpr std::array<std::string_view, 2> kBorderWarSides = {"attacker", "defender"};
constexpr std::array<std::string_view, 6> kIdeaValueKeys = {"add_ideas", "remove_ideas",       "add_timed_idea",
                                                            "swap_ideas", "show_ideas_tooltip", "has_idea"};
// Lists of idea names: effects, and a bookmark country's ideas.
constexpr std::array<std::string_view, 3> kIdeaListKeys = {"add_ideas", "remove_ideas", "ideas"};
constexpr std::array<std::string_view, 2> kSwapIdeaChildren = {"add_idea", "remove_idea"};
constexpr std::array<std::string_view, 1> kIdeaChild = {"idea"};
// Blocks whose "idea" item names an idea: timed ideas, a removal written
// as a block, and a continuous focus.
constexpr std::array<std::string_view, 4> kIdeaItemKeys = {"add_timed_idea", "modify_timed_idea", "remove_ideas",
                                                           "focus"};
constexpr std::array<std::string_view, 4> kAbilityKeys = {"has_ability", "add_ability", "remove_ability",
                                                          "enable_ability"};
// The value of "seller_trigger" anywhere, and of "trigger" inside a
// relation rule override, is a scripted trigger's name.
constexpr std::array<std::string_view, 2> kRuleOverrideKeys = {"add_relation_rule_override",
                                                               "remove_relation_rule_override"};
// The keys whose value the game reads as a character, in any letter case.
constexpr std::array<std::string_view, 11> kCharacterKeys = {
    "recruit_character",  "has_character",         "promote_character",         "retire_character",
    "character",          "is_character",          "can_be_country_leader",     "show_unit_leaders_tooltip",
    "scientist",          "activate_advisor",      "deactivate_advisor"};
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

bool has_key(const NodeList& block, const ParsedFile& file, std::string_view key) {
  return std::any_of(block.begin(), block.end(), [&](const AstNode& child) {
    const auto* c = child.statement();
    return c && equals_ignore_ascii_case(file.key(*c), key);
  });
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

void visit_scripted_trigger_references(const NodeList& items, const ParsedFile& file, std::string_view old_name,
                                       std::vector<NameSite>& sites) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    key_rule(*s, file, old_name, sites);
    if (file.key(*s) == "seller_trigger" && value_is(s->value, file, old_name)) value_site(*s, sites);
    if (const NodeList* block = block_of(*s)) {
      if (one_of(file.key(*s), kRuleOverrideKeys))
        named_children_sites(*block, file, std::array<std::string_view, 1>{"trigger"}, old_name, sites);
      visit_scripted_trigger_references(*block, file, old_name, sites);
    }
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
    if (one_of(key, kIdeaValueKeys) && value_is(s->value, file, old_name)) value_site(*s, sites);
    if (block) {
      // Lists of idea names, and the idea named inside a timed or swapped idea.
      if (one_of(key, kIdeaListKeys)) {
        for (const AstNode& child : *block) {
          const auto* bare = child.bare_value();
          if (bare && value_is(bare->value, file, old_name))
            sites.push_back(NameSite{bare->range, bare->value.quoted() != nullptr});
        }
      }
      if (one_of(key, kIdeaItemKeys)) {
        named_children_sites(*block, file, kIdeaChild, old_name, sites);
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
    } else if (key == "start_border_war" && block) {
      for (const AstNode& side : *block) {
        const auto* c = side.statement();
        const NodeList* outcomes = c && one_of(file.key(*c), kBorderWarSides) ? block_of(*c) : nullptr;
        if (outcomes) named_children_sites(*outcomes, file, kBorderWarEvents, old_name, sites);
      }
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
    case RenameCategory::ScriptedTriggers: return &visit_scripted_trigger_references;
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
