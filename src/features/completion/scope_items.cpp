/*
 * Collects the triggers and effects that apply in a scope, writes their JSON alongside, and keeps
 * the finished list for later requests. scope_completion_items looks in a process-wide cache
 * guarded by a mutex and calls build_scope_items only on a miss.
 */
#include "features/completion/scope_items.h"

#include <algorithm>
#include <mutex>
#include <string_view>

#include <absl/container/flat_hash_map.h>

namespace qmk {
namespace {

// An entity listed under Unknown or Global is offered in every scope; otherwise the scope itself
// must be in its list.
bool offered_in(const HOI4Entity& entity, Scope scope) {
  const auto& list = entity.scopes.usage;
  const auto holds = [&](Scope s) { return std::find(list.begin(), list.end(), s) != list.end(); };
  return holds(Scope::Unknown) || holds(scope) || holds(Scope::Global);
}

void append_entries(const EntityMap& map, Scope scope, CompletionItemKind kind, std::string_view detail,
                    ScopeItemList& out) {
  for (const auto& [name, entity] : map) {
    if (!offered_in(entity, scope)) continue;
    CompletionItem item{entity.name, kind, std::string(detail), ItemDocumentation{entity.description, true},
                        std::nullopt};
    // The test reads the list shared by both calls, before the item is added, so the first effect
    // is also separated from the last trigger.
    if (!out.items.empty()) out.json += ',';
    append_item_json(out.json, item);
    out.items.push_back(std::move(item));
  }
}

// Lists by the scope's display name; entries are never removed.
struct CompletionCache {
  std::mutex mutex;
  absl::flat_hash_map<std::string, std::shared_ptr<const ScopeItemList>> lists;
};

CompletionCache& completion_cache() {
  static CompletionCache cache;
  return cache;
}

}  // namespace

ScopeItemList build_scope_items(const AllDataV2& data, Scope scope) {
  ScopeItemList out;
  append_entries(data.triggers, scope, CompletionItemKind::Keyword, "Trigger", out);
  append_entries(data.effects, scope, CompletionItemKind::Function, "Effect", out);
  return out;
}

std::shared_ptr<const ScopeItemList> scope_completion_items(Scope scope) {
  std::string key(scope_display_name(scope));
  CompletionCache& cache = completion_cache();
  {
    std::lock_guard lock(cache.mutex);
    if (const auto it = cache.lists.find(key); it != cache.lists.end()) return it->second;
  }
  // Building happens with the lock released, so other lookups need not wait. Two threads may build
  // the same list; the later insert replaces the earlier, whose holders keep it alive.
  auto built = std::make_shared<const ScopeItemList>(build_scope_items(*GAME_DATA, scope));
  std::lock_guard lock(cache.mutex);
  cache.lists.insert_or_assign(std::move(key), built);
  return built;
}

}  // namespace qmk
