#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/hoi4_data.h"
#include "data/scope.h"
#include "features/completion/completion_item.h"

namespace qmk {

// The triggers and effects valid in one scope, with their JSON written once:
// the item objects joined by commas, without brackets.
struct ScopeItemList {
  std::vector<CompletionItem> items;
  std::string json;
};

// Every trigger, then every effect of `data` whose scope list holds Unknown,
// `scope` or Global.
ScopeItemList build_scope_items(const AllDataV2& data, Scope scope);

// The list of `scope` over the game database, built on the first call for
// that scope and shared afterwards. Safe from any thread; never null.
std::shared_ptr<const ScopeItemList> scope_completion_items(Scope scope);

}  // namespace qmk
