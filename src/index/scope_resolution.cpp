#include "index/scope_resolution.h"

#include <absl/container/flat_hash_map.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <string>
#include <utility>

#include "data/game_lookups.h"
#include "utils/lower_key.h"
#include "utils/ascii_case.h"

namespace qmk {
namespace {

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Longest key of the fixed tables below; longer keys are never looked up.
constexpr std::size_t kMaxTableKey = 48;

// Looks `key` up lower-cased in `table`, without allocating.
template <class Table>
const Scope* find_lower(const Table& table, std::string_view key) {
  if (key.size() > kMaxTableKey) return nullptr;
  std::array<char, kMaxTableKey> buf;
  for (std::size_t i = 0; i < key.size(); ++i) buf[i] = ascii_lower_char(key[i]);
  auto it = table.find(std::string_view(buf.data(), key.size()));
  return it == table.end() ? nullptr : &it->second;
}

using ScopeTable = absl::flat_hash_map<std::string_view, Scope>;

ScopeTable make_table(std::initializer_list<std::pair<Scope, std::initializer_list<std::string_view>>> rows) {
  ScopeTable t;
  for (const auto& [scope, names] : rows)
    for (auto n : names) t.emplace(n, scope);
  return t;
}

const ScopeTable& on_action_event_table() {
  static const ScopeTable table = make_table({
      {Scope::Global, {"on_startup"}},
      {Scope::State, {"on_paradrop", "on_naval_invasion", "on_border_war_lost", "on_units_paradropped_in_state"}},
      {Scope::Unit, {"on_add_history"}},
      {Scope::Character,
       {"on_operative_death", "on_army_leader_daily", "on_operative_created", "on_operative_captured",
        "on_unit_leader_created", "on_operative_recruited", "on_operation_completed", "on_unit_leader_level_up",
        "on_army_leader_promoted", "on_army_leader_won_combat", "on_army_leader_lost_combat",
        "on_deployed_leader_defeated", "on_operative_on_mission_spotted", "on_operative_detected_during_operation",
        "on_unit_leader_promote_from_ranks_green", "on_unit_leader_promote_from_ranks_veteran"}},
  });
  return table;
}

// On-actions whose ROOT is not the scope they run on.
const ScopeTable& on_action_root_table() {
  static const ScopeTable table = make_table({
      {Scope::Country, {"on_paradrop", "on_naval_invasion", "on_operation_completed"}},
  });
  return table;
}

const ScopeTable& block_key_scopes() {
  static const ScopeTable table = make_table({
      {Scope::Country,
       {"after",
        "ai_will_do",
        "allow_branch",
        "allowed",
        "any_allied_country",
        "any_country",
        "any_guaranteed_country",
        "any_neighbor_country",
        "any_war_adversary",
        "any_war_ally",
        "available",
        "available_if_capitulated",
        "bypass",
        "bypass_effect",
        "bypass_if_unavailable",
        "cancel_effect",
        "cancel_if_invalid",
        "chance",
        "complete_tooltip",
        "completion_reward",
        "completion_reward_joint_member",
        "completion_reward_joint_originator",
        "continue_if_invalid",
        "country",
        "country_event",
        "daily_cost",
        "enable",
        "every_country",
        "happened",
        "historical_ai",
        "immediate",
        "joint_trigger",
        "limit",
        "modifier",
        "news_event",
        "on_action",
        "on_start",
        "option",
        "possible",
        "random_country",
        "select_effect",
        "supports_ai_strategy",
        "trigger",
        "will_lead_to_war_with",
        "eng",
        "fra",
        "ger",
        "ita",
        "jap",
        "sov",
        "usa"}},
      {Scope::State,
       {"all_controlled_state", "all_core_state", "all_owned_state", "all_state", "any_controlled_state",
        "any_core_state", "any_home_state", "any_neighbor_state", "any_owned_state", "any_state", "every_state",
        "random_state", "state"}},
      {Scope::Unit, {"any_unit", "every_unit", "random_unit", "unit"}},
      {Scope::Character,
       {"all_operative_leader", "any_army_leader", "any_character", "any_navy_leader", "any_operative_leader",
        "any_unit_leader", "character", "every_character", "every_operative_leader", "random_character",
        "random_operative_leader"}},
      {Scope::MusicStation, {"music_station"}},
      {Scope::MusicTrack, {"music"}},
      {Scope::Idea, {"ideas"}},
      {Scope::HiddenIdeaCategory, {"hidden_ideas"}},
      {Scope::FocusTree, {"continuous_focus_palette", "focus_tree"}},
      {Scope::NationalFocus, {"focus", "joint_focus", "shared_focus"}},
      {Scope::StrategicRegion, {"strategic_region"}},
      {Scope::TechnologyCategories, {"technology_categories"}},
      {Scope::TechnologyFolders, {"technology_folders"}},
      {Scope::OnActions, {"on_actions"}},
  });
  return table;
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

// Scope of the n-th opaque frame below the one that opened the current
// scope (the topmost opaque frame; transparent frames above it only keep it).
Scope prev_scope(const ScopeStack& stack, int n) {
  if (stack.size() < 2) return Scope::Unknown;
  std::size_t i = stack.size();
  while (i > 0 && stack[i - 1].transparent) --i;
  if (i == 0) return Scope::Unknown;
  --i;
  int seen = 0;
  while (i-- > 0) {
    if (stack[i].transparent) continue;
    // A Global file top is no scope a block was entered from.
    if (++seen == n) return i == 0 && stack[i].scope == Scope::Global ? Scope::Unknown : stack[i].scope;
  }
  return Scope::Unknown;
}

// Number of "PREV" repetitions that make up all of `u`; 0 when it is not so.
int prev_repetitions(std::string_view u) {
  if (u.empty() || u.size() % 4 != 0) return 0;
  for (std::size_t i = 0; i < u.size(); i += 4)
    if (u.substr(i, 4) != "PREV") return 0;
  return static_cast<int>(u.size() / 4);
}

// Frames that hold definitions rather than script: ROOT passes over them.
bool holds_definitions(Scope scope) {
  return scope == Scope::Idea || scope == Scope::HiddenIdeaCategory || scope == Scope::OnActions;
}

// The scope of the outermost script block: the ROOT named by the innermost
// frame that names one; else the lowest opaque frame, passing over a Global
// file top with blocks above it and over definition frames.
Scope root_scope_of(const ScopeStack& stack) {
  for (std::size_t i = stack.size(); i-- > 0;)
    if (stack[i].root != Scope::Unknown) return stack[i].root;
  const ScopeFrame* fallback = nullptr;
  for (std::size_t i = 0; i < stack.size(); ++i) {
    const ScopeFrame& frame = stack[i];
    if (frame.transparent) continue;
    if (!fallback) fallback = &frame;
    if ((i == 0 && frame.scope == Scope::Global) || holds_definitions(frame.scope)) continue;
    return frame.scope;
  }
  return fallback ? fallback->scope : Scope::Global;
}

std::size_t count_from(std::string_view u) {
  std::size_t n = 0;
  for (std::size_t pos = u.find("FROM"); pos != std::string_view::npos; pos = u.find("FROM", pos + 4)) ++n;
  return n;
}

// Folder facts of a document; a walk asks for every key of one document, so
// the last answer is kept per thread.
struct LocationFacts {
  bool on_actions = false;
  bool aces = false;
};

LocationFacts location_facts(std::string_view location) {
  thread_local std::string last_location;
  thread_local LocationFacts last_facts;
  thread_local bool known = false;
  if (known && location == last_location) return last_facts;
  last_facts = {contains(location, "/common/on_actions/"), contains(location, "/common/aces/")};
  last_location.assign(location);
  known = true;
  return last_facts;
}

// What the database and the fixed tables say about one lower-cased key; a
// key without an entry matches none of them.
struct KeyFacts {
  bool transparent = false;                // a transparent block type, AND, OR or NOT
  bool on_actions = false;                 // "on_actions"
  std::optional<Scope> pushed;             // pushed scope of the first trigger or effect of that name
  Scope on_action_event = Scope::Unknown;  // scope of an on-action of the fixed table
  Scope on_action_root = Scope::Unknown;   // its ROOT, where that differs
  Scope block = Scope::Unknown;            // scope of a fixed block key
  std::uint32_t chain_from = 0;            // bit per current scope that has a link of that name
  std::array<Scope, kScopeCount> chain{};  // the link's target, for the scopes of chain_from

  std::optional<Scope> chain_target(Scope current) const {
    const auto i = static_cast<std::size_t>(current);
    if (i >= kScopeCount || !(chain_from >> i & 1u)) return std::nullopt;
    return chain[i];
  }
};
static_assert(kScopeCount <= 32);

// Every key that some table knows, lower-cased, with what the tables say.
class KeyFactsTable {
 public:
  explicit KeyFactsTable(const AllDataV2& data) {
    for (const auto& t : data.transparent_block_types) entry(t).transparent = true;
    for (std::string_view t : {"and", "or", "not"}) entry(t).transparent = true;
    entry("on_actions").on_actions = true;
    for (const auto& [name, scope] : on_action_event_table()) entry(name).on_action_event = scope;
    for (const auto& [name, scope] : on_action_root_table()) entry(name).on_action_root = scope;
    for (const auto& [name, scope] : block_key_scopes()) entry(name).block = scope;
    // Names with capitals answer only to their exact spelling: the slow path keeps that.
    for (const EntityMap* map : {&data.triggers, &data.effects})
      for (const auto& [name, e] : *map) exact_case_names_ = exact_case_names_ || has_ascii_upper(name);
    if (!exact_case_names_) {
      for (const auto& [name, e] : data.effects) entry(name).pushed = e.pushes_scope;
      for (const auto& [name, e] : data.triggers) entry(name).pushed = e.pushes_scope;
    }
    for (const Scope scope : all_scopes()) {
      const std::string_view display = scope_display_name(scope);
      const auto info = data.scopes.find(absl::string_view(display.data(), display.size()));
      if (info == data.scopes.end()) continue;
      for (const auto& [name, target] : info->second.chain_targets) {
        // Links are matched lower-cased, so one spelled with capitals never matches.
        if (has_ascii_upper(name)) continue;
        KeyFacts& f = entry(name);
        f.chain_from |= 1u << static_cast<std::size_t>(scope);
        f.chain[static_cast<std::size_t>(scope)] = target.scope;
      }
    }
    data_ = &data;
  }
  KeyFactsTable(const KeyFactsTable&) = delete;
  KeyFactsTable& operator=(const KeyFactsTable&) = delete;

  const KeyFacts* find(std::string_view lower) const {
    auto it = facts_.find(absl::string_view(lower.data(), lower.size()));
    return it == facts_.end() ? nullptr : &it->second;
  }

  std::optional<Scope> pushed(std::string_view key, const KeyFacts* f) const {
    if (exact_case_names_) return pushed_scope_of(*data_, key);
    return f ? f->pushed : std::nullopt;
  }

 private:
  KeyFacts& entry(std::string_view name) { return facts_[ascii_lower(name)]; }

  absl::flat_hash_map<std::string, KeyFacts> facts_;
  const AllDataV2* data_ = nullptr;
  bool exact_case_names_ = false;
};

const KeyFactsTable& game_key_facts() {
  static const KeyFactsTable table(*GAME_DATA);
  return table;
}

bool is_all_digits(std::string_view key) {
  for (char c : key)
    if (!is_ascii_digit(c)) return false;
  return true;
}

Scope tag_scope(std::string_view key) {
  if (key.size() == 3 && key[0] >= 'A' && key[0] <= 'Z' && (is_ascii_alpha(key[1]) || is_ascii_digit(key[1])) &&
      (is_ascii_alpha(key[2]) || is_ascii_digit(key[2])))
    return Scope::Country;
  return Scope::Unknown;
}

// The event target entry of `key`, lower-cased first, then as written.
std::optional<std::optional<EventTargetRecord>> event_target_of(const OccurrenceMap<EventTargetRecord>& targets,
                                                                 std::string_view key, std::string_view lower) {
  auto entry = targets.first(lower);
  if (!entry && lower.data() != key.data()) entry = targets.first(key);
  return entry;
}

ScopeFrame resolve_with(const KeyFactsTable& table, const ScopeStack& stack, std::string_view key,
                        const EntryScopeContext& ctx) {
  const Scope current = current_scope(stack);
  const LowerKey lower(key);
  const KeyFacts* f = table.find(lower);

  if (f && f->transparent) return {true, current};

  const LocationFacts facts = location_facts(ctx.location);
  if (facts.on_actions) {
    if (f && f->on_actions) return {false, current == Scope::OnActions ? Scope::Unknown : Scope::OnActions};
    if (!stack.empty() && current == Scope::OnActions && !key.empty()) {
      const std::string_view l = lower;
      if (l.starts_with("on_daily_") || l.starts_with("on_weekly_") || l.starts_with("on_monthly_"))
        return {false, Scope::Country};
      if (f && f->on_action_event != Scope::Unknown) return {false, f->on_action_event, f->on_action_root};
      if (l.starts_with("on_")) return {false, Scope::Country};
    }
  }

  if (auto pushed = table.pushed(key, f)) return {false, *pushed};

  if (ctx.event_targets) {
    const auto entry = event_target_of(*ctx.event_targets, key, lower);
    if (entry && *entry && (**entry).scope != Scope::Unknown) return {false, (**entry).scope};
  }

  if (f && f->chain_from != 0) {
    if (auto target = f->chain_target(current)) return {false, *target};
  }

  if (key == "modifiers" || (key.size() >= 10 && key.ends_with("_modifiers"))) return {true, Scope::ModifierBag};

  if (key == "effect" && facts.aces) return {false, Scope::Country};

  Scope s;
  if (auto keyword = resolve_scope_keyword(stack, key)) {
    s = *keyword;
  } else {
    s = Scope::Unknown;
    if (ctx.achievements) {
      if (auto layer = ctx.achievements->current(key))
        s = static_cast<Scope>(static_cast<std::uint8_t>(Scope::Achievement) + layer->is_ribbon);
    }
    if (s == Scope::Unknown && !key.empty()) s = f && f->block != Scope::Unknown ? f->block : tag_scope(key);
  }

  if (s == Scope::Unknown) {
    if (ctx.characters && ctx.characters->contains(key)) return {false, Scope::Character};
    if (key.empty() || ctx.numeric_keys_are_weights) return {false, Scope::Unknown};
    return {false, is_all_digits(key) ? Scope::State : Scope::Unknown};
  }
  if (key.size() == 4 && s == Scope::Country && ctx.state_targeted && equals_ignore_ascii_case(key, "from"))
    return {false, Scope::State};
  return {false, s};
}

}  // namespace

Scope root_scope_for_path(std::string_view location) {
  static constexpr std::pair<std::string_view, Scope> kRules[] = {
      {"/common/abilities/", Scope::Character},
      {"/common/decisions/", Scope::Country},
      {"/common/aces/", Scope::Ace},
      {"/common/units/", Scope::Global},
      {"/common/technology_tags/", Scope::TechnologyTags},
      {"/common/technologies/", Scope::Technologies},
      {"/common/ai_faction_theaters/", Scope::Country},
      {"/common/ai_focuses/", Scope::Country},
      {"/common/ai_navy/taskforce/", Scope::Country},
      {"/common/ai_equipment/", Scope::Country},
      {"/common/ai_strategy/", Scope::Country},
      {"/common/ai_strategy_plans/", Scope::Country},
      {"/common/ai_templates/", Scope::Country},
      {"/common/on_actions/", Scope::OnActions},
      // The game runs a country's history and its order-of-battle files on that country.
      {"/history/countries/", Scope::Country},
      {"/history/units/", Scope::Country},
  };
  static_assert(std::all_of(std::begin(kRules), std::end(kRules), [](const auto& rule) {
    return rule.first.starts_with("/common/") || rule.first.starts_with("/history/");
  }));
  // Every pattern starts with one of two folders: only where those occur can
  // one match, and the first pattern in the list that matches anywhere wins.
  std::size_t best = std::size(kRules);
  for (const std::string_view folder : {std::string_view("/common/"), std::string_view("/history/")}) {
    for (std::size_t at = location.find(folder); at != std::string_view::npos; at = location.find(folder, at + 1)) {
      const std::string_view rest = location.substr(at);
      for (std::size_t i = 0; i < best; ++i)
        if (rest.starts_with(kRules[i].first)) best = i;
    }
    if (best < std::size(kRules)) return kRules[best].second;
  }
  return Scope::Global;
}

std::optional<Scope> resolve_scope_keyword(const ScopeStack& stack, std::string_view key) {
  if (key.size() < 4) return std::nullopt;
  std::array<char, 4> head;
  for (std::size_t i = 0; i < head.size(); ++i) head[i] = ascii_upper_char(key[i]);
  const std::string_view h(head.data(), head.size());
  if (h != "THIS" && h != "ROOT" && h != "PREV" && h != "FROM") return std::nullopt;
  const std::string u = ascii_upper(key);
  if (u == "THIS") return current_scope(stack);
  if (u == "ROOT") return root_scope_of(stack);
  if (const int n = prev_repetitions(u); n >= 1 && n <= 4) return prev_scope(stack, n);
  if (u == "FROM") return Scope::Country;
  // FROM.FROM and further name what fired the block's sender: anything.
  if (u.size() >= 5 && u.starts_with("FROM.")) {
    if (count_from(u) != 1) return Scope::Unknown;
    // FROM.capital_scope: the country's link.
    if (const ChainTarget* link = find_chain_target(Scope::Country, key.substr(5))) return link->scope;
    return Scope::Country;
  }
  return std::nullopt;
}

Scope block_scope_for_key(std::string_view key) {
  if (key.empty()) return Scope::Unknown;
  if (const Scope* s = find_lower(block_key_scopes(), key)) return *s;
  return tag_scope(key);
}

Scope achievement_scope_of(std::string_view key, const KindMap<AchievementRecord>* achievements) {
  if (achievements) {
    if (auto layer = achievements->current(key))
      return static_cast<Scope>(static_cast<std::uint8_t>(Scope::Achievement) + layer->is_ribbon);
  }
  return block_scope_for_key(key);
}

ScopeFrame resolve_entry_scope(const AllDataV2& data, const ScopeStack& stack, std::string_view key,
                               const EntryScopeContext& ctx) {
  if (&data == &*GAME_DATA) return resolve_with(game_key_facts(), stack, key, ctx);
  return resolve_with(KeyFactsTable(data), stack, key, ctx);
}

ScopeFrame resolve_entry_scope(const ScopeStack& stack, std::string_view key, const EntryScopeContext& ctx) {
  return resolve_with(game_key_facts(), stack, key, ctx);
}

}  // namespace qmk
