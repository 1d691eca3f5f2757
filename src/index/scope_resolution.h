#pragma once

#include <optional>
#include <string_view>

#include "data/hoi4_data.h"
#include "data/scope.h"
#include "index/kind_map.h"
#include "index/records.h"

namespace qmk {

// What a walk hands to resolve_entry_scope besides the stack and the key.
struct EntryScopeContext {
  std::string_view location;  // the document's URI text; only substring tests
  const OccurrenceMap<EventTargetRecord>* event_targets = nullptr;
  const KindMap<CharacterRecord>* characters = nullptr;
  const KindMap<AchievementRecord>* achievements = nullptr;
  bool numeric_keys_are_weights = false;  // inside random_list / random_events
  bool state_targeted = false;            // inside a list holding state_target = yes
};

// Scope of a file's top level, from its location.
Scope root_scope_for_path(std::string_view location);

// The frame a walk pushes when it enters the block of `key`.
ScopeFrame resolve_entry_scope(const AllDataV2& data, const ScopeStack& stack, std::string_view key,
                               const EntryScopeContext& ctx);
ScopeFrame resolve_entry_scope(const ScopeStack& stack, std::string_view key, const EntryScopeContext& ctx);

// THIS, ROOT, PREV (up to four times), FROM and FROM.…; none for other keys.
std::optional<Scope> resolve_scope_keyword(const ScopeStack& stack, std::string_view key);

// Achievement or Ribbon for a custom achievement or ribbon of that name,
// otherwise block_scope_for_key.
Scope achievement_scope_of(std::string_view key, const KindMap<AchievementRecord>* achievements);

// The scope a fixed block key (or a country tag) gives; Unknown otherwise.
Scope block_scope_for_key(std::string_view key);

}  // namespace qmk
