#include "features/rename/reference_rules.h"

#include <algorithm>
#include <array>
#include <functional>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "data/variable_reference.h"
#include "extract/abilities.h"
#include "extract/characters.h"
#include "extract/extractor_kernel.h"
#include "extract/ideas.h"
#include "extract/variable_site_rule.h"
#include "index/call_blocks.h"
#include "rules/events.h"
#include "scanner/scan_kinds.h"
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
constexpr std::string_view kBorderWar = "start_border_war";
// An on-action's weighted events.
constexpr std::string_view kRandomEvents = "random_events";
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

// Whether the index reads the file at `path` for `kind`: a key below its
// root that the full scan reads for it, or the whole path of a file under
// no root that an update reads for it.
bool read_for(std::string_view path, ScanKind kind) {
  if (path.empty()) return false;
  if (kind_reads_key(kind, path)) return true;
  const std::vector<ScanKind> kinds = scan_kinds_for_path(path);
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// A key spelled like the old name, the node whose block holds it (null at
// the top of the file) and what that block holds.
struct KeyPlace {
  const AstStatement* statement;
  const AstNode* parent;
  CallBlock block = CallBlock::Unknown;
};

// The keys spelled like the old name in `items` and the blocks below them,
// `blocks` entering each block on the way.
void keys_named(const NodeList& items, const AstNode* parent, const ParsedFile& file, std::string_view old_name,
                CallBlockWalk& blocks, std::vector<KeyPlace>& out) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    if (key_name(*s, file) == old_name) out.push_back(KeyPlace{s, parent, blocks.current()});
    if (const NodeList* block = block_of(*s)) {
      blocks.enter(file.key(*s));
      keys_named(*block, &item, file, old_name, blocks, out);
      blocks.leave();
    }
  }
}

// The keys of the file at `path` that name the old idea: its definitions,
// where the index reads ideas, and the weights of an AI strategy plan's
// "ideas" block ("plan = { ideas = { X = 10 } }").
void idea_keys(const ParsedFile& file, std::string_view path, std::string_view old_name,
               std::vector<const AstStatement*>& out) {
  if (read_for(path, ScanKind::Ideas))
    for_each_idea_definition(items_of(file.items), file.text_view(),
                             [&](const AstStatement& idea, std::string_view name, std::string_view) {
                               if (name == old_name) out.push_back(&idea);
                             });
  if (!read_for(path, ScanKind::AiStrategyPlans)) return;
  for (const AstNode& item : file.items) {
    const auto* plan = item.statement();
    const NodeList* entries = plan ? block_of(*plan) : nullptr;
    if (!entries) continue;
    for (const AstNode& entry : *entries) {
      const auto* ideas = entry.statement();
      const NodeList* weights = ideas && equals_ignore_ascii_case(key_name(*ideas, file), "ideas") ? block_of(*ideas)
                                                                                                   : nullptr;
      if (!weights) continue;
      for (const AstNode& weight : *weights)
        if (const auto* w = weight.statement(); w && key_name(*w, file) == old_name) out.push_back(w);
    }
  }
}

// The definitions named `old_name` in the file at `path` of each of `kinds`
// that the index reads from it: an idea's keys (`idea_keys`), a character's
// or a leader ability's definition, a scripted effect's or trigger's
// top-level definition.
std::vector<const AstStatement*> definitions_of(const ParsedFile& file, std::string_view path,
                                                std::string_view old_name, std::span<const ScanKind> kinds) {
  std::vector<const AstStatement*> out;
  const Items items = items_of(file.items);
  const std::string_view text = file.text_view();
  const auto named = [&](const AstStatement& definition, std::string_view name) {
    if (name == old_name) out.push_back(&definition);
  };
  for (const ScanKind kind : kinds) {
    if (kind == ScanKind::Ideas) {
      idea_keys(file, path, old_name, out);
    } else if (!read_for(path, kind)) {
    } else if (kind == ScanKind::Characters) {
      for_each_character_definition(items, text, named);
    } else if (kind == ScanKind::Abilities) {
      for_each_ability_definition(items, text, named);
    } else {
      for (const AstNode& item : file.items)
        if (const auto* s = item.statement()) named(*s, key_name(*s, file));
    }
  }
  return out;
}

// The statements of the file at `path` whose keys name `old_name` as
// something else than a scripted effect or trigger: an idea's keys, the
// definitions of characters and leader abilities, and those of
// `other_scripted` (the other scripted family).
std::vector<const AstStatement*> other_definitions(const ParsedFile& file, std::string_view path,
                                                   std::string_view old_name, ScanKind other_scripted) {
  const ScanKind kinds[] = {ScanKind::Ideas, ScanKind::Characters, ScanKind::Abilities, other_scripted};
  return definitions_of(file, path, old_name, kinds);
}

// Which keys spelled like the old name name another thing: one of
// `definitions` (of other kinds), or a variable, where the variable rule
// reads the key as a variable's name: the short form of a variable
// operation ("set_variable = { x = 1 }") or a random list's weight. It reads
// no other key spelled like a plain name. Each operation's block is read
// once, so many such keys cost as many lookups.
class OtherNames {
 public:
  OtherNames(const ParsedFile& file, std::string_view old_name, std::vector<const AstStatement*> definitions)
      : file_(file), old_name_(old_name), definitions_(std::move(definitions)) {
    std::sort(definitions_.begin(), definitions_.end(), std::less<>());
  }

  bool names_other(const KeyPlace& place) {
    return std::binary_search(definitions_.begin(), definitions_.end(), place.statement, std::less<>()) ||
           names_variable(place);
  }

 private:
  static auto order(const LineColRange& r) { return std::tie(r.start_line, r.start_col, r.end_line, r.end_col); }
  static bool before(const LineColRange& a, const LineColRange& b) { return order(a) < order(b); }

  bool names_variable(const KeyPlace& place) {
    const auto* parent = place.parent ? place.parent->statement() : nullptr;
    if (!parent) return false;
    const std::string_view key = file_.key(*parent);
    if (!is_variable_operation(key) && !equals_ignore_ascii_case(key, "random_list")) return false;
    auto [it, added] = variable_keys_.try_emplace(place.parent);
    std::vector<LineColRange>& ranges = it->second;
    if (added) {
      std::vector<NameSite> variables;
      visit_variable_references(std::span<const AstNode>(place.parent, 1), file_, old_name_, variables);
      for (const NameSite& site : variables) ranges.push_back(site.range);
      std::sort(ranges.begin(), ranges.end(), before);
    }
    return std::binary_search(ranges.begin(), ranges.end(), place.statement->key_range(), before);
  }

  const ParsedFile& file_;
  std::string_view old_name_;
  std::vector<const AstStatement*> definitions_;
  // The variable sites of each operation's block met so far.
  std::unordered_map<const AstNode*, std::vector<LineColRange>> variable_keys_;
};

// The calls and definitions of a scripted effect or trigger (`own`): its
// definitions, and every key spelled like the old name in a block that
// calls the family (`calls`), but where another rule reads it as another
// thing's name (`OtherNames`): a variable's, an idea's, or another
// family's definition (`other_definitions`, `other_scripted` the other
// scripted family). A call in a block of unknown kind is marked so.
void scripted_key_sites(const ParsedFile& file, std::string_view path, std::string_view old_name, ScanKind own,
                        ScanKind other_scripted, bool (*calls)(CallBlock), std::vector<NameSite>& sites) {
  std::vector<KeyPlace> keys;
  CallBlockWalk blocks(path);
  keys_named(file.items, nullptr, file, old_name, blocks, keys);
  if (keys.empty()) return;
  const ScanKind owns[] = {own};
  std::vector<const AstStatement*> definitions = definitions_of(file, path, old_name, owns);
  std::sort(definitions.begin(), definitions.end(), std::less<>());
  OtherNames others(file, old_name, other_definitions(file, path, old_name, other_scripted));
  for (const KeyPlace& place : keys) {
    if (std::binary_search(definitions.begin(), definitions.end(), place.statement, std::less<>())) {
      key_site(*place.statement, file, sites);
    } else if (calls(place.block) && !others.names_other(place)) {
      key_site(*place.statement, file, sites);
      sites.back().unknown_block = place.block == CallBlock::Unknown;
    }
  }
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

void visit_key_references(const ParsedFile& file, std::string_view path, std::string_view old_name,
                          std::vector<NameSite>& sites) {
  scripted_key_sites(file, path, old_name, ScanKind::ScriptedEffects, ScanKind::ScriptedTriggers, &calls_effects,
                     sites);
}

namespace {

// The values that name a scripted trigger.
void trigger_value_sites(const NodeList& items, const ParsedFile& file, std::string_view old_name,
                         std::vector<NameSite>& sites) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    if (file.key(*s) == "seller_trigger" && value_is(s->value, file, old_name)) value_site(*s, sites);
    if (const NodeList* block = block_of(*s)) {
      if (one_of(file.key(*s), kRuleOverrideKeys))
        named_children_sites(*block, file, std::array<std::string_view, 1>{"trigger"}, old_name, sites);
      trigger_value_sites(*block, file, old_name, sites);
    }
  }
}

// The idea effects and triggers that name the old idea, lists included.
void idea_value_sites(const NodeList& items, const ParsedFile& file, std::string_view old_name,
                      std::vector<NameSite>& sites) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    const std::string_view key = file.key(*s);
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
      idea_value_sites(*block, file, old_name, sites);
    }
  }
}

// A value naming the event whose id has the key `id_key` (`event_id_key`):
// any spelling of that id.
bool value_names_event(const AstValue& value, const ParsedFile& file, std::string_view id_key) {
  const auto text = value_text(value, file.text_view());
  return text && event_id_key(*text) == id_key;
}

template <std::size_t N>
void event_children_sites(const NodeList& block, const ParsedFile& file, const std::array<std::string_view, N>& keys,
                          std::string_view id_key, std::vector<NameSite>& sites) {
  for (const AstNode& child : block)
    if (const auto* c = child.statement(); c && one_of(file.key(*c), keys) && value_names_event(c->value, file, id_key))
      value_site(*c, sites);
}

void event_sites(const NodeList& items, const ParsedFile& file, std::string_view id_key,
                 std::vector<NameSite>& sites) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    const NodeList* block = block_of(*s);
    const std::string_view key = file.key(*s);
    if (one_of(key, kEventKeys)) {
      if (block)
        event_children_sites(*block, file, std::array<std::string_view, 1>{"id"}, id_key, sites);
      else if (value_names_event(s->value, file, id_key))
        value_site(*s, sites);
    } else if (key == kBorderWar && block) {
      for (const AstNode& side : *block) {
        const auto* c = side.statement();
        const NodeList* outcomes = c && one_of(file.key(*c), kBorderWarSides) ? block_of(*c) : nullptr;
        if (outcomes) event_children_sites(*outcomes, file, kBorderWarEvents, id_key, sites);
      }
    } else if (key == kRandomEvents && block) {
      // 100 = X
      for (const AstNode& child : *block) {
        const auto* c = child.statement();
        if (c && value_names_event(c->value, file, id_key)) value_site(*c, sites);
      }
    }
    if (block) event_sites(*block, file, id_key, sites);
  }
}

// The leader abilities' effects and triggers that name the old ability: by
// value, or by a key of their block.
void ability_value_sites(const NodeList& items, const ParsedFile& file, std::string_view old_name,
                         std::vector<NameSite>& sites) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    const bool names_abilities = one_of(file.key(*s), kAbilityKeys);
    if (const NodeList* block = block_of(*s)) {
      if (names_abilities)
        for (const AstNode& child : *block)
          if (const auto* c = child.statement(); c && key_name(*c, file) == old_name) key_site(*c, file, sites);
      ability_value_sites(*block, file, old_name, sites);
    } else if (names_abilities && value_is(s->value, file, old_name)) {
      value_site(*s, sites);
    }
  }
}

// A key names the old character at its definition (`definitions`) and as a
// character scope: a block in script, unless it names another thing there.
void character_sites(const NodeList& items, const AstNode* parent, const ParsedFile& file, std::string_view old_name,
                     const std::vector<const AstStatement*>& definitions, OtherNames& others, CallBlockWalk& blocks,
                     std::vector<NameSite>& sites) {
  for (const AstNode& item : items) {
    const auto* s = item.statement();
    if (!s) continue;
    const std::string_view key = file.key(*s);
    const NodeList* block = block_of(*s);
    if (key_name(*s, file) == old_name) {
      if (std::binary_search(definitions.begin(), definitions.end(), s, std::less<>()) ||
          (block && blocks.current() != CallBlock::Data && !others.names_other(KeyPlace{s, parent})))
        key_site(*s, file, sites);
    }
    if (is_character_key(key) && value_is(s->value, file, old_name)) value_site(*s, sites);
    if (block) {
      character_argument_sites(key, *block, file, old_name, sites);
      blocks.enter(key);
      character_sites(*block, &item, file, old_name, definitions, others, blocks, sites);
      blocks.leave();
    }
  }
}

void color_code_sites(const NodeList& items, const ParsedFile& file, std::string_view old_name,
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
      color_code_sites(*block, file, old_name, sites);
    }
  }
}

void variable_sites_of(const ParsedFile& file, std::string_view, std::string_view old_name,
                       std::vector<NameSite>& sites) {
  visit_variable_references(file.items, file, old_name, sites);
}

}  // namespace

void visit_scripted_trigger_references(const ParsedFile& file, std::string_view path, std::string_view old_name,
                                       std::vector<NameSite>& sites) {
  scripted_key_sites(file, path, old_name, ScanKind::ScriptedTriggers, ScanKind::ScriptedEffects, &calls_triggers,
                     sites);
  trigger_value_sites(file.items, file, old_name, sites);
}

void visit_idea_references(const ParsedFile& file, std::string_view path, std::string_view old_name,
                           std::vector<NameSite>& sites) {
  // A key names an idea only at its definition and as an AI plan's weight.
  std::vector<const AstStatement*> keys;
  idea_keys(file, path, old_name, keys);
  for (const AstStatement* key : keys) key_site(*key, file, sites);
  idea_value_sites(file.items, file, old_name, sites);
}

// Any spelling of the id names the event, as the duplicate check compares ids.
void visit_event_references(const ParsedFile& file, std::string_view, std::string_view old_name,
                            std::vector<NameSite>& sites) {
  event_sites(file.items, file, event_id_key(old_name), sites);
}

std::span<const std::string_view> event_site_keys() {
  static constexpr auto kKeys = [] {
    std::array<std::string_view, kEventKeys.size() + 2> keys{};
    std::copy(kEventKeys.begin(), kEventKeys.end(), keys.begin());
    keys[kEventKeys.size()] = kBorderWar;
    keys[kEventKeys.size() + 1] = kRandomEvents;
    return keys;
  }();
  return kKeys;
}

// A key names a leader ability only at its definition; its effects and
// triggers name it by value.
void visit_ability_references(const ParsedFile& file, std::string_view path, std::string_view old_name,
                              std::vector<NameSite>& sites) {
  const ScanKind kinds[] = {ScanKind::Abilities};
  for (const AstStatement* definition : definitions_of(file, path, old_name, kinds)) key_site(*definition, file, sites);
  ability_value_sites(file.items, file, old_name, sites);
}

// A key names a character at its definition and as a character scope (a
// block in script) but where it names a variable, an idea, a leader
// ability or a scripted effect or trigger.
void visit_character_references(const ParsedFile& file, std::string_view path, std::string_view old_name,
                                std::vector<NameSite>& sites) {
  const ScanKind own[] = {ScanKind::Characters};
  std::vector<const AstStatement*> definitions = definitions_of(file, path, old_name, own);
  std::sort(definitions.begin(), definitions.end(), std::less<>());
  const ScanKind kinds[] = {ScanKind::Ideas, ScanKind::Abilities, ScanKind::ScriptedEffects,
                            ScanKind::ScriptedTriggers};
  OtherNames others(file, old_name, definitions_of(file, path, old_name, kinds));
  CallBlockWalk blocks(path);
  character_sites(file.items, nullptr, file, old_name, definitions, others, blocks, sites);
}

void visit_color_code_definitions(const ParsedFile& file, std::string_view, std::string_view old_name,
                                  std::vector<NameSite>& sites) {
  color_code_sites(file.items, file, old_name, sites);
}

ReferenceRules reference_rules_for(RenameCategory category) {
  switch (category) {
    case RenameCategory::Events: return &visit_event_references;
    case RenameCategory::ScriptedTriggers: return &visit_scripted_trigger_references;
    case RenameCategory::ScriptedEffects: return &visit_key_references;
    case RenameCategory::Ideas: return &visit_idea_references;
    case RenameCategory::Characters: return &visit_character_references;
    case RenameCategory::Variables: return &variable_sites_of;
    case RenameCategory::LeaderAbilities: return &visit_ability_references;
    case RenameCategory::TextColors: return &visit_color_code_definitions;
  }
  return nullptr;
}

}  // namespace qmk
