/*
 * Checks how far a refresh gets when one index entry has lost all its layers. The three cells
 * start with a recognisable "old" value, the refresh throws partway, and the cells then show which
 * tables were replaced.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "data/layered_value.h"
#include "index/derived_tables.h"
#include "support/index_fixture.h"

namespace qmk {
namespace {

using test::IndexFixture;
using K = IndexKind;

// A stale entry (no layers) stops the refresh at the first table whose build
// reads it: the tables before it are published, that one and the later ones
// keep what they held.
TEST(DerivedRefreshFaultTest, StaleEntryStopsPublishingAtItsTable) {
  // kinds_published tells whether the kind table was replaced before the fault. The other two
  // cells must keep their old values in both cases.
  struct Case {
    const char* label;
    K stale_kind;
    bool kinds_published;
  };
  const Case cases[] = {
      {"decision: the kind table reads its category", K::Decision, false},
      {"trait: only the completion list reads its layer", K::Trait, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    IndexFixture fx;
    fx.add(K::Idea, "fresh", "/mod/a.txt");
    fx.add(c.stale_kind, "gone", "/mod/b.txt");
    SymbolIndex& ix = fx.index();
    if (c.stale_kind == K::Decision) {
      // Removing every layer leaves the key in the map with nothing under it. The guard ends with
      // this block, before the refresh reads the index.
      auto guard = ix.decisions.lock_key("gone");
      guard.find("gone")->remove_layers([](const DecisionRecord&) { return true; });
    } else {
      auto guard = ix.traits.lock_key("gone");
      guard.find("gone")->remove_layers([](const TraitRecord&) { return true; });
    }
    SnapshotCell<KindTable> kind_table(std::make_shared<const KindTable>(KindTable{{"old", K::Idea}}));
    SnapshotCell<SymbolCompletionList> name_index(
        std::make_shared<const SymbolCompletionList>(SymbolCompletionList{{"old"}}));
    SnapshotCell<KnownKeys> known_keys(std::make_shared<const KnownKeys>(KnownKeys{"old"}));
    try {
      refresh_derived_tables(ix, KnownKeys{"root"}, DerivedTableCells{kind_table, name_index, known_keys});
      // Reached only if the refresh returns normally.
      ADD_FAILURE() << "no fault raised";
    } catch (const std::logic_error& e) {
      EXPECT_EQ(std::string(e.what()), kEmptyLayeredValueMessage);
    }
    // "fresh" present and "old" gone means a whole new table was stored, not a merge.
    EXPECT_EQ(kind_table.load()->contains("fresh"), c.kinds_published);
    EXPECT_EQ(kind_table.load()->contains("old"), !c.kinds_published);
    ASSERT_EQ(name_index.load()->size(), 1u);
    EXPECT_EQ(name_index.load()->front().label, "old");
    EXPECT_EQ(*known_keys.load(), KnownKeys{"old"});
  }
}

}  // namespace
}  // namespace qmk
