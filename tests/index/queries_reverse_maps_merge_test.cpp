/*
 * Checks that rebuild_file_index folds many records of one file into one list per kind. Each test
 * fills an IndexFixture with names whose path is spelled with forward or back slashes, rebuilds,
 * and then reads the reverse maps. Lists are compared as sorted text, so their order is free,
 * while shared keys are compared by buffer, not just by content.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "index/reverse_file_maps.h"
#include "support/index_fixture.h"

namespace qmk {
namespace {

using test::IndexFixture;
using K = IndexKind;

// Names of one file recorded through many path buffers, in both separator
// spellings and spread over every shard, meet in one list, each name once.
TEST(ReverseFileMapsMergeTest, ManyBuffersOfOneFileGiveOneList) {
  struct Case {
    const char* label;
    K kind;
    ReverseFileMap SymbolIndex::*reverse;
    int names;
  };
  const Case cases[] = {
      {"one name", K::Idea, &SymbolIndex::ideas_by_file, 1},
      {"names over every shard", K::Idea, &SymbolIndex::ideas_by_file, 500},
      {"variables over every shard", K::Variable, &SymbolIndex::variables_by_file, 500},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    IndexFixture fx;
    std::vector<std::string> expected;
    for (int i = 0; i < c.names; ++i) {
      const std::string name = "name_" + std::to_string(i);
      // Even numbers record the forward-slash spelling and odd ones the backslash spelling, so
      // name_0 and name_1 reach the same list only if both spellings become one key.
      fx.add(c.kind, name, i % 2 ? "\\mod\\common\\a.txt" : "/mod/common/a.txt");
      // A second occurrence of the same variable: for name_0 it adds the other spelling, for
      // name_1 it repeats the same one. Both must still be listed once.
      if (c.kind == K::Variable) fx.add(c.kind, name, "\\mod\\common\\a.txt");
      fx.add(c.kind, name + "_elsewhere", "/mod/common/b.txt");
      expected.push_back(name);
    }
    rebuild_file_index(fx.index());
    auto list = (fx.index().*c.reverse).get("/mod/common/a.txt");
    ASSERT_TRUE(list);
    std::vector<std::string> got;
    for (const auto& n : *list) got.push_back(n.str());
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected);
    EXPECT_EQ((fx.index().*c.reverse).get("/mod/common/b.txt")->size(), static_cast<std::size_t>(c.names));
    // Two keys, a.txt and b.txt; a backslash spelling kept as its own key would make three.
    EXPECT_EQ((fx.index().*c.reverse).size(), 2u);
  }
}

// Every list of one file, in every kind, holds the one interned key string.
TEST(ReverseFileMapsMergeTest, KeysOfOneFileShareOneBuffer) {
  IndexFixture fx;
  for (int i = 0; i < 100; ++i) {
    fx.add(K::Idea, "idea_" + std::to_string(i), "/mod/common/a.txt");
    fx.add(K::Event, "event_" + std::to_string(i), "\\mod\\common\\a.txt");
  }
  rebuild_file_index(fx.index());
  const auto idea_keys = fx.index().ideas_by_file.keys();
  const auto event_keys = fx.index().events_by_file.keys();
  ASSERT_EQ(idea_keys.size(), 1u);
  ASSERT_EQ(event_keys.size(), 1u);
  const SharedStr& idea_key = idea_keys.front();
  const SharedStr& event_key = event_keys.front();
  EXPECT_EQ(idea_key.view(), "/mod/common/a.txt");
  EXPECT_TRUE(idea_key.same_buffer(event_key));
}

}  // namespace
}  // namespace qmk
