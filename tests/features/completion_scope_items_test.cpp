/*
 * Checks the completion lists of triggers and effects that are valid in a given scope. The first
 * two tests build lists from a small database in this file, so the filter and the fields can be
 * stated exactly. The last two go through the cached lookup over the program's own data and check
 * which list object comes back, also when several threads ask at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "features/completion/scope_items.h"

namespace qmk {
namespace {

using K = CompletionItemKind;

// Holds one trigger for each kind of usage list: a single scope, Global, Unknown and none at all.
// The name both occurs as trigger and as effect, and its trigger carries a usage restriction that
// must not keep it out of the State list.
constexpr std::string_view kDatabase = R"({
  "version": 3,
  "triggers": {
    "trig_country": {"name": "trig_country", "description": "Country only.", "scopes": {"usage": ["Country"], "usage_restriction": ""}},
    "trig_global": {"name": "trig_global", "description": "", "scopes": {"usage": ["Global"], "usage_restriction": ""}},
    "trig_unknown": {"name": "trig_unknown", "description": "Any.", "scopes": {"usage": ["Unknown"], "usage_restriction": ""}},
    "trig_none": {"name": "trig_none", "description": "Never.", "scopes": {"usage": [], "usage_restriction": ""}},
    "both": {"name": "both", "description": "Test.", "scopes": {"usage": ["State"], "usage_restriction": "x"}}
  },
  "effects": {
    "both": {"name": "both", "description": "Do.", "scopes": {"usage": ["State"], "usage_restriction": ""}},
    "eff_unit": {"name": "eff_unit", "description": "Unit.", "scopes": {"usage": ["Unit", "Character"], "usage_restriction": ""}}
  },
  "modifiers": {},
  "scopes": {},
  "transparent_block_types": []
})";

// Keyword marks triggers and Function marks effects. Sorting makes the comparison independent of
// the order within a kind.
std::vector<std::string> sorted_labels(const ScopeItemList& list, K kind) {
  std::vector<std::string> out;
  for (const auto& item : list.items)
    if (item.kind == kind) out.push_back(item.label);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(CompletionScopeItems, FilteredByTheEntryScopes) {
  const auto parsed = parse_game_data(kDatabase);
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  struct Case {
    Scope scope;
    std::vector<std::string> triggers;
    std::vector<std::string> effects;
  };
  // Entries marked Global or Unknown are expected in every scope, and trig_none, with its empty
  // usage, in none. One match in the usage list is enough: eff_unit names Unit and Character and
  // shows up for Character.
  const Case cases[] = {
      {Scope::Global, {"trig_global", "trig_unknown"}, {}},
      {Scope::Country, {"trig_country", "trig_global", "trig_unknown"}, {}},
      {Scope::State, {"both", "trig_global", "trig_unknown"}, {"both"}},
      {Scope::Character, {"trig_global", "trig_unknown"}, {"eff_unit"}},
      {Scope::Unknown, {"trig_global", "trig_unknown"}, {}},
  };
  for (const Case& c : cases) {
    const ScopeItemList list = build_scope_items(*parsed.data, c.scope);
    const auto name = scope_display_name(c.scope);
    EXPECT_EQ(sorted_labels(list, K::Keyword), c.triggers) << name;
    EXPECT_EQ(sorted_labels(list, K::Function), c.effects) << name;
    // The two label checks look at one kind each; only the total would reveal an item of some
    // third kind.
    EXPECT_EQ(list.items.size(), c.triggers.size() + c.effects.size()) << name;
    // Every trigger before every effect.
    EXPECT_TRUE(std::is_partitioned(list.items.begin(), list.items.end(),
                                    [](const CompletionItem& i) { return i.kind == K::Keyword; }))
        << name;
    // The written JSON is the items' own, joined by commas.
    std::string joined;
    for (const auto& item : list.items) {
      if (!joined.empty()) joined += ',';
      append_item_json(joined, item);
    }
    EXPECT_EQ(list.json, joined) << name;
  }
}

TEST(CompletionScopeItems, ItemFields) {
  const auto parsed = parse_game_data(kDatabase);
  ASSERT_TRUE(parsed.ok()) << parsed.error;
  const ScopeItemList list = build_scope_items(*parsed.data, Scope::State);
  std::vector<std::string> json;
  for (const auto& item : list.items) {
    std::string one;
    append_item_json(one, item);
    json.push_back(one);
  }
  // The two entries named both differ first at their kind, and as text 14 sorts before 3, so the
  // trigger comes first.
  std::sort(json.begin(), json.end());
  EXPECT_EQ(json, (std::vector<std::string>{
                      R"({"label":"both","kind":14,"detail":"Trigger","documentation":{"kind":"markdown","value":"Test."}})",
                      R"({"label":"both","kind":3,"detail":"Effect","documentation":{"kind":"markdown","value":"Do."}})",
                      R"({"label":"trig_global","kind":14,"detail":"Trigger","documentation":{"kind":"markdown","value":""}})",
                      R"({"label":"trig_unknown","kind":14,"detail":"Trigger","documentation":{"kind":"markdown","value":"Any."}})",
                  }));
}

TEST(CompletionScopeItems, CachedPerScope) {
  const auto country = scope_completion_items(Scope::Country);
  ASSERT_TRUE(country);
  EXPECT_FALSE(country->items.empty());
  const auto state = scope_completion_items(Scope::State);
  // Comparing the shared pointers compares addresses: equality means the very same list object,
  // not just equal content.
  EXPECT_EQ(scope_completion_items(Scope::Country), country);
  EXPECT_EQ(scope_completion_items(Scope::State), state);
  EXPECT_NE(state, country);
  const auto unknown = scope_completion_items(Scope::Unknown);
  const auto global = scope_completion_items(Scope::Global);
  // The filter table above expects the same names for these two scopes, yet each has a list object
  // of its own.
  EXPECT_NE(unknown, global);
  // Global entries are part of every scope's list.
  for (const auto& item : global->items)
    EXPECT_NE(std::find(country->items.begin(), country->items.end(), item), country->items.end()) << item.label;
  EXPECT_GT(country->items.size(), global->items.size());
}

TEST(CompletionScopeItems, ConcurrentFirstUsersAllGetAList) {
  std::vector<std::shared_ptr<const ScopeItemList>> seen(8);
  {
    // The threads join when this vector is destroyed at the end of the inner block, so all slots
    // are filled before they are read. Each thread writes its own element of a vector that no
    // longer grows, which needs no lock.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
      threads.emplace_back([&seen, i] { seen[i] = scope_completion_items(Scope::Ace); });
  }
  for (const auto& list : seen) {
    ASSERT_TRUE(list);
    // Content is compared, not the pointer, so threads racing for the first build may hold
    // different objects. Once they are done, two further calls must return the same one.
    EXPECT_EQ(list->items, seen.front()->items);
  }
  EXPECT_EQ(scope_completion_items(Scope::Ace), scope_completion_items(Scope::Ace));
}

}  // namespace
}  // namespace qmk
