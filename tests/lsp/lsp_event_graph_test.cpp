/*
 * Feeds small event scripts to a symbol index and checks the graph of which event fires which,
 * both as built directly and as answered by the language-server command. Two scan roots are set
 * before each test, and a text's path decides which root's layer it belongs to. The direct checks
 * index their texts, build the graph and turn it into Json; the command check adds text to the
 * index a backend already holds and asks a second time.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "features/event_graph/event_graph.h"
#include "index/scan_roots.h"
#include "index/symbol_index.h"
#include "lsp/commands.h"
#include "lsp/event_graph_command.h"
#include "lsp/lsp_documents_harness.h"
#include "scanner/incremental_update.h"

namespace qmk::test {
namespace {

class EventGraphTest : public ::testing::Test {
 protected:
  void SetUp() override { set_scan_roots({"/qmk_g", "/qmk_w"}); }
  // The roots are set through a free function, not on an index, so without this reset they would
  // carry over into later tests.
  void TearDown() override { set_scan_roots({}); }

  // Indexes the texts in the order given. The index is local, so the returned Json has to stand
  // without it.
  Json graph_of(const std::vector<std::pair<std::string, std::string>>& files) {
    SymbolIndex index;
    for (const auto& [path, text] : files) update_index_from_text(index, path, text);
    return event_graph_json(build_event_graph(index.events));
  }
};

TEST_F(EventGraphTest, NodesFromTheLayersInForce) {
  // Both roots define a.1, and the later root's state_event is expected to replace the
  // country_event; g.1 has no rival and stays.
  const Json graph = graph_of({
      {"/qmk_g/events/g.txt", "country_event = { id = a.1 }\nnews_event = { id = g.1 }\n"},
      {"/qmk_w/events/m.txt",
       "state_event = { id = a.1\n"
       "  immediate = { country_event = b.1 country_event = { id = b.1 } news_event = zz.9 }\n"
       "}\n"
       "\xC3\x84 = 1 country_event = { id = b.1 }\n"},
  });
  struct Case {
    const char* name;
    const char* event_type;
    const char* path;
    std::vector<std::uint32_t> range;  // start_line, start_col, end_line, end_col
    std::vector<std::string> triggered;
  };
  const Case cases[] = {
      // The mod's layer; b.1 fired twice is listed once, an unknown id all the same.
      {"a.1", "state_event", "/qmk_w/events/m.txt", {0, 0, 2, 1}, {"b.1", "zz.9"}},
      // Columns are bytes: "Ä" counts two (UTF-16 would give 6).
      {"b.1", "country_event", "/qmk_w/events/m.txt", {3, 7, 3, 35}, {}},
      {"g.1", "news_event", "/qmk_g/events/g.txt", {1, 0, 1, 25}, {}},
  };
  // Three nodes and no more: zz.9 is fired but defined nowhere, so it appears in a.1's list
  // without a node of its own.
  ASSERT_EQ(graph.size(), std::size(cases)) << graph.dump();
  for (const Case& c : cases) {
    // at() throws on a missing key, whereas operator[] on a const Json must not be given one.
    const Json& node = graph.at(c.name);
    EXPECT_EQ(node["id"], c.name);
    EXPECT_EQ(node["event_type"], c.event_type) << c.name;
    EXPECT_EQ(node["path"], c.path) << c.name;
    const Json& r = node["range"];
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ((std::vector<std::uint32_t>{r["start_line"], r["start_col"], r["end_line"], r["end_col"]}), c.range)
        << c.name;
    EXPECT_EQ(node["triggered_events"].get<std::vector<std::string>>(), c.triggered) << c.name;
  }
}

TEST_F(EventGraphTest, TextListsEveryObjectInByteOrder) {
  const Json graph = graph_of({{"/qmk_w/events/o.txt",
                                "country_event = { id = b.1 }\ncountry_event = { id = a.10 }\n"
                                "country_event = { id = a.1 country_event = a.10 }\ncountry_event = { id = B.1 }\n"}});
  std::vector<std::string> names;
  for (const auto& [name, node] : graph.items()) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"B.1", "a.1", "a.10", "b.1"}));
  // Lines count from zero and the end column is exclusive: the third text line is 49 bytes long,
  // hence end_line 2 and end_col 49.
  EXPECT_EQ(dump_json(graph.at("a.1")),
            "{\"event_type\":\"country_event\",\"id\":\"a.1\",\"path\":\"/qmk_w/events/o.txt\","
            "\"range\":{\"end_col\":49,\"end_line\":2,\"start_col\":0,\"start_line\":2},"
            "\"triggered_events\":[\"a.10\"]}");
}

TEST_F(EventGraphTest, CommandAnswersTheGraph) {
  BackendHarness harness;
  // The arguments have no bearing on the expected answer: the same command gives an empty object
  // first and the graph once x.1 is indexed.
  const Json command = {{"command", "hoi4/getEventGraph"}, {"arguments", Json::array({1, 2})}};
  EXPECT_EQ(execute_command(harness.backend, command), Json::object()) << "no events";
  update_index_from_text(*harness.backend.symbol_index, "/qmk_w/events/x.txt", "country_event = { id = x.1 }\n");
  const Json answer = execute_command(harness.backend, command);
  ASSERT_EQ(answer.size(), 1u);
  EXPECT_EQ(answer["x.1"]["path"], "/qmk_w/events/x.txt");
}

}  // namespace
}  // namespace qmk::test
