#include "features/navigation/state_sites.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "data/hoi4_data.h"
#include "index/scope_resolution.h"
#include "utils/ascii_case.h"
#include "utils/numbers.h"

namespace qmk {
namespace {

// Keys whose number is a state, lower case.
constexpr std::string_view kStateKeys[] = {
    "state",           "capital",           "owns_state",        "controls_state",  "has_full_control_of_state",
    "transfer_state",  "add_state_claim",   "remove_state_claim", "add_state_core", "remove_state_core",
    "set_state_controller", "set_state_owner", "to_state",       "target_state",    "border_state",
    "generator",       "remove_resource_rights", "target",
};

// Keys whose block lists states as bare numbers, lower case.
constexpr std::string_view kStateListKeys[] = {"states", "prioritize", "generator", "targets"};

bool is_one_of(std::string_view lower, std::span<const std::string_view> keys) {
  return std::find(keys.begin(), keys.end(), lower) != keys.end();
}

bool is_trigger_or_effect(const std::string& lower) {
  return GAME_DATA->triggers.contains(lower) || GAME_DATA->effects.contains(lower);
}

// Whether `items` hold a trigger or an effect: the body of a block that runs
// on a state, where the walk cannot tell that its parent holds script.
bool holds_script(const ParsedFile& parse, const NodeList& items) {
  for (const AstNode& item : items) {
    const AstStatement* s = item.statement();
    if (!s) continue;
    if (is_trigger_or_effect(ascii_lower(parse.key(*s)))) return true;
  }
  return false;
}

// The state number a value holds: a whole number that fits.
std::optional<std::uint32_t> state_number(const AstValue& value) {
  const AstNumber* number = value.number();
  if (!number || number->value < 0 || number->value > 4294967295.0 || std::trunc(number->value) != number->value)
    return std::nullopt;
  return static_cast<std::uint32_t>(number->value);
}

class SiteWalk {
 public:
  SiteWalk(const ParsedFile& parse, ScopeWalk& scopes, std::vector<StateIdSite>& out)
      : parse_(parse), scopes_(scopes), out_(out) {}

  // `parent`: the lower-cased key of the block holding `items`; empty at the top.
  void walk(const NodeList& items, const std::string& parent) {
    scopes_.enter_list(items.vec());
    for (const AstNode& item : items) {
      if (const AstBareValue* bare = item.bare_value()) {
        if (auto id = state_number(bare->value); id && is_one_of(parent, kStateListKeys))
          out_.push_back({*id, bare->range});
        if (const NodeList* children = bare->value.children()) walk(*children, std::string());
        continue;
      }
      const AstStatement* s = item.statement();
      if (!s) continue;
      const std::string_view key = parse_.key(*s);
      const std::string lower = ascii_lower(key);
      const NodeList* children = s->value.children();
      const bool script_around = scopes_.in_script();
      const bool pushed = children && scopes_.enter_block(key);
      if (children) {
        const auto id = parse_u32(key);
        // A number key names a state in script, among triggers or effects and
        // among an order of battle's air wings; in data (name ordinals, skill
        // levels, a state history's buildings by province) it is a number.
        if (id && pushed && parent != "buildings" && !scopes_.stack().empty() &&
            scopes_.stack().back().scope == Scope::State &&
            (script_around || parent == "air_wings" || is_trigger_or_effect(parent) ||
             holds_script(parse_, *children)))
          out_.push_back({*id, s->key_range()});
        walk(*children, lower);
        scopes_.leave_block();
      } else if (auto id = state_number(s->value)) {
        if (is_one_of(lower, kStateKeys) || (lower == "id" && parent == "state")) out_.push_back({*id, s->value_range});
      }
    }
    scopes_.leave_list();
  }

 private:
  const ParsedFile& parse_;
  ScopeWalk& scopes_;
  std::vector<StateIdSite>& out_;
};

}  // namespace

std::span<const std::string_view> state_value_keys() { return kStateKeys; }

std::span<const std::string_view> state_list_keys() { return kStateListKeys; }

std::vector<StateIdSite> state_id_sites(const ParsedFile& parse, const ScopeWalkInputs& inputs) {
  std::vector<StateIdSite> out;
  ScopeStack stack{ScopeFrame{false, root_scope_for_path(inputs.location)}};
  ScopeWalk scopes(*GAME_DATA, stack, inputs, parse.text_view());
  SiteWalk(parse, scopes, out).walk(parse.items, std::string());
  return out;
}

}  // namespace qmk
