/*
 * Checks a directed graph of names that is held twice, as forward edges and as reverse edges. Each
 * change to the edges of a node has to update both maps, and the tests read both sides afterwards,
 * through the query methods or the maps themselves. An entry whose last edge goes must vanish
 * instead of staying behind empty.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "index/reference_graph.h"

namespace qmk {
namespace {

// Takes a copy and sorts it, so comparisons do not depend on the order in which the graph returns
// names.
std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}
using Names = std::vector<std::string>;

TEST(ReferenceGraphTest, AddEdgeIsIdempotent) {
  ReferenceGraph g;
  g.add_edge("a", "b");
  g.add_edge("a", "b");
  EXPECT_EQ(g.incoming("b"), Names{"a"});
  EXPECT_EQ(g.outgoing("a"), Names{"b"});
  EXPECT_TRUE(g.incoming("c").empty());
  EXPECT_TRUE(g.incoming("a").empty());
}

TEST(ReferenceGraphTest, RemoveOutgoingDropsEmptyReverseEntries) {
  ReferenceGraph g;
  g.add_edge("a", "b");
  g.add_edge("c", "b");
  g.remove_outgoing("a");
  EXPECT_EQ(g.incoming("b"), Names{"c"});
  g.remove_outgoing("c");
  EXPECT_FALSE(g.reverse.contains("b"));
  EXPECT_FALSE(g.forward.contains("a"));
  // A name that was never added has no edges; removing it must simply return.
  g.remove_outgoing("never");
}

TEST(ReferenceGraphTest, RemoveNodesKeepsCallersInOtherFiles) {
  // a (another file) fires b; b (the purged file) fires c.
  ReferenceGraph g;
  g.add_edge("a", "b");
  g.add_edge("b", "c");
  g.add_edge("b", "d");
  // Only the edges leaving b are dropped. The edge from a belongs to a, so it has to survive for
  // when b is defined again.
  g.remove_nodes(Names{"b"});
  EXPECT_EQ(g.outgoing("a"), Names{"b"}) << "a still fires b";
  EXPECT_EQ(g.incoming("b"), Names{"a"});
  EXPECT_FALSE(g.forward.contains("b"));
  EXPECT_FALSE(g.reverse.contains("c"));
  EXPECT_FALSE(g.reverse.contains("d"));
}

TEST(ReferenceGraphTest, SetOutgoingReplacesEdges) {
  const struct {
    const char* name;
    Names before;
    Names after;
    Names expected;
  } cases[] = {
      {"new edges", {}, {"b", "c"}, {"b", "c"}},
      {"changed edges", {"b", "c"}, {"c", "d"}, {"c", "d"}},
      {"same edges", {"b"}, {"b", "b"}, {"b"}},
      {"self edge left out", {}, {"a", "b"}, {"b"}},
      {"all removed", {"b"}, {}, {}},
  };
  for (const auto& c : cases) {
    ReferenceGraph g;
    // A second source for b, which set_outgoing on a must leave alone.
    g.add_edge("x", "b");
    for (const auto& t : c.before) g.add_edge("a", t);
    g.set_outgoing("a", c.after);
    EXPECT_EQ(sorted(g.outgoing("a")), c.expected) << c.name;
    for (const auto& t : c.expected) {
      auto in = g.incoming(t);
      EXPECT_NE(std::find(in.begin(), in.end(), "a"), in.end()) << c.name << " reverse of " << t;
    }
    // One for x, plus one if a still points to b: "same edges" gives 2 even though b is passed
    // twice, and "changed edges" gives 1.
    EXPECT_EQ(g.incoming("b").size(), std::count(c.expected.begin(), c.expected.end(), "b") + 1u) << c.name;
    if (c.expected.empty()) EXPECT_FALSE(g.forward.contains("a")) << c.name;
  }
}

TEST(ReferenceGraphTest, Clear) {
  ReferenceGraph g;
  g.add_edge("a", "b");
  g.clear();
  EXPECT_TRUE(g.forward.empty());
  EXPECT_TRUE(g.reverse.empty());
}

}  // namespace
}  // namespace qmk
