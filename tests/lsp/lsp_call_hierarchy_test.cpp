/*
 * Calls the prepare, incoming and outgoing call hierarchy handlers directly and checks the JSON
 * they answer. The fixture builds a backend with two open documents, held only in memory, and one
 * closed file, which is indexed and lies on disk. Ranges are thus converted from both sources, and
 * the texts hold a byte-order mark and two-byte characters so that byte offsets and client columns
 * differ. A last test covers the mapping from path to URI.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "index/scan_roots.h"
#include "lsp/call_hierarchy_handler.h"
#include "lsp/lsp_documents_harness.h"
#include "parser/parser.h"
#include "protocol/protocol_types.h"
#include "scanner/incremental_update.h"
#include "utils/uri.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;

const std::string kA = "file:///qmk_w/events/a.txt";
const std::string kB = "file:///qmk_w/events/b.txt";

// a.1 starts after a byte-order mark; b.1 calls it after a two-byte character.
const std::string kAText =
    "\xEF\xBB\xBF" "country_event = { id = a.1 }\n"
    "country_event = {\n\tid = a.2\n\timmediate = { country_event = a.1 country_event = d.1 }\n}\n";
// The call starts at column 23 for the client but at byte 24 of its line, because the character
// before it takes two bytes.
const std::string kBText =
    "country_event = {\n\tid = b.1\n\timmediate = { x = \"\xC3\x84\" country_event = a.1 }\n}\n";

Json range_json(std::uint32_t l1, std::uint32_t c1, std::uint32_t l2, std::uint32_t c2) {
  return Json(Range{Position{l1, c1}, Position{l2, c2}});
}

Json position_params(const std::string& uri, std::uint32_t line, std::uint32_t character) {
  return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
}

Json item_params(const std::string& name, const std::string& uri) {
  return {{"item", {{"name", name}, {"uri", uri}, {"kind", 24}}}};
}

// Two open documents over an index of their texts, and one closed file on disk.
class CallHierarchyHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at once out of each other's directory.
    disk_root = fs::temp_directory_path() / ("qmk_calls_" + std::to_string(::getpid()));
    fs::remove_all(disk_root);
    fs::create_directories(disk_root / "events");
    // canonical needs an existing path, so it follows the creation. It resolves links in the
    // temporary path, which would otherwise make the test's paths differ from canonical ones.
    disk_root = fs::canonical(disk_root);
    disk_file = (disk_root / "events" / "d.txt").generic_string();
    // The unnamed stream closes at the end of this statement, so the text is on disk before a
    // handler reads it.
    std::ofstream(disk_file, std::ios::binary) << kDiskText;
    // The roots are set globally and then copied into the backend; /qmk_w holds the two open
    // documents and is not created on disk.
    set_scan_roots({disk_root.generic_string(), "/qmk_w"});
    harness.backend.scan_roots.store(std::make_shared<const std::vector<std::string>>(scan_roots()));

    SymbolIndex& index = *harness.backend.symbol_index;
    update_index_from_text(index, disk_file, kDiskText);
    open(kA, kAText);
    open(kB, kBText);
  }
  // The scan roots are global and would outlast the fixture, so they are cleared here.
  void TearDown() override {
    set_scan_roots({});
    fs::remove_all(disk_root);
  }

  // Puts one text into the document store, the parse cache and the index, so that their positions
  // agree. The first two are keyed by URI and the index by path, which is why uri must be a file
  // URI.
  void open(const std::string& uri, const std::string& text) {
    harness.backend.documents->insert(uri, text);
    auto parsed = std::make_shared<const ParsedFile>(parse_script(text));
    harness.backend.parsed_scripts->insert(uri, ScriptParse{parsed, {}});
    update_index_from_text(*harness.backend.symbol_index, *uri_to_path(uri).path, text);
  }

  // In client columns the definition runs from 6 to 34; in bytes it starts at 7.
  static constexpr const char* kDiskText = "\xC3\x84 = 1 country_event = { id = d.1 }\n";
  BackendHarness harness;
  fs::path disk_root;
  std::string disk_file;
};

TEST_F(CallHierarchyHandlerTest, PrepareAnswersTheDefinitionUnderTheCursor) {
  struct Case {
    const char* name;
    Json params;
    const char* expected_name;  // null: no item
    Json expected_range;
  };
  const Json a1_range = range_json(0, 1, 0, 29);  // after the mark, which counts one unit
  // The first line of kAText is 29 units long: one for the mark and 28 for the block. Positions on
  // the mark and past the end still find a.1, while column 2 of the disk file, before its block,
  // finds nothing.
  const Case cases[] = {
      {"on the mark", position_params(kA, 0, 0), "a.1", a1_range},
      {"end of the block", position_params(kA, 0, 29), "a.1", a1_range},
      {"past the line's end", position_params(kA, 0, 30), "a.1", a1_range},
      {"before the definition on its line", position_params(path_to_uri(disk_file).value(), 0, 2), nullptr, nullptr},
      {"closed file read from disk", position_params(path_to_uri(disk_file).value(), 0, 10),
       "d.1", range_json(0, 6, 0, 34)},
      {"not a URI", position_params("not a uri", 0, 0), nullptr, nullptr},
      {"not a file URI", position_params("untitled:Untitled-1", 0, 0), nullptr, nullptr},
      {"no position", Json{{"textDocument", {{"uri", kA}}}}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const Json got = prepare_call_hierarchy(harness.backend, c.params);
    if (!c.expected_name) {
      EXPECT_TRUE(got.is_null()) << c.name << ": " << got.dump();
      continue;
    }
    ASSERT_TRUE(got.is_array() && got.size() == 1) << c.name << ": " << got.dump();
    const Json& item = got[0];
    EXPECT_EQ(item["name"], c.expected_name) << c.name;
    EXPECT_EQ(item["range"], c.expected_range) << c.name;
    EXPECT_EQ(item["selectionRange"], item["range"]) << c.name;
    EXPECT_EQ(item["kind"], 24) << c.name;
    EXPECT_EQ(item["detail"], "country_event") << c.name;
    EXPECT_EQ(item["uri"], c.params["textDocument"]["uri"]) << c.name;
    EXPECT_FALSE(item.contains("data")) << c.name;
  }
  EXPECT_EQ(harness.backend.pending_tasks.load(), 0u);
}

TEST_F(CallHierarchyHandlerTest, IncomingCallsOverTheOpenDocuments) {
  // The URI names none of the fixture's files and the callers are still found: the name decides
  // here.
  const Json got = incoming_calls(harness.backend, item_params("a.1", "file:///elsewhere.txt"));
  ASSERT_TRUE(got.is_array()) << got.dump();
  ASSERT_EQ(got.size(), 2u) << got.dump();
  // Documents come in the cache's order.
  const Json& from_a = got[0]["from"]["uri"] == kA ? got[0] : got[1];
  const Json& from_b = got[0]["from"]["uri"] == kA ? got[1] : got[0];
  EXPECT_EQ(from_a["from"]["name"], "a.2");
  EXPECT_EQ(from_a["from"]["range"], range_json(1, 0, 4, 1));
  EXPECT_EQ(from_a["fromRanges"], Json::array({range_json(3, 15, 3, 34)}));
  EXPECT_EQ(from_b["from"]["name"], "b.1");
  EXPECT_EQ(from_b["from"]["uri"], kB);
  // "Ä" is one unit for the client.
  EXPECT_EQ(from_b["fromRanges"], Json::array({range_json(2, 23, 2, 42)}));

  // No callers and a malformed item both give an empty array, where prepare answers null.
  EXPECT_EQ(incoming_calls(harness.backend, item_params("b.1", kB)), Json::array());
  EXPECT_EQ(incoming_calls(harness.backend, Json{{"item", 3}}), Json::array());
  EXPECT_EQ(harness.backend.pending_tasks.load(), 0u);
}

TEST_F(CallHierarchyHandlerTest, OutgoingCallsOfAnOpenDefinition) {
  const std::string respelled = "file:///qmk_w/events/%61.txt";  // the same file as kA
  for (const std::string& uri : {kA, respelled}) {
    const Json got = outgoing_calls(harness.backend, item_params("a.2", uri));
    ASSERT_EQ(got.size(), 2u) << uri << ": " << got.dump();
    EXPECT_EQ(got[0]["to"]["name"], "a.1");
    EXPECT_EQ(got[0]["to"]["uri"], kA) << "the open document's own URI";
    EXPECT_EQ(got[0]["to"]["range"], range_json(0, 1, 0, 29));
    EXPECT_EQ(got[0]["fromRanges"], Json::array({range_json(3, 15, 3, 34)}));
    // A closed file is read from disk to convert its range.
    EXPECT_EQ(got[1]["to"]["name"], "d.1");
    EXPECT_EQ(got[1]["to"]["uri"], path_to_uri(disk_file).value());
    EXPECT_EQ(got[1]["to"]["range"], range_json(0, 6, 0, 34));
  }
  struct Case {
    const char* name;
    Json params;
  };
  // d.1 is indexed and on disk, but its document is not open, so even this known name gives an
  // empty array.
  const Case empty_cases[] = {
      {"document not open", item_params("d.1", path_to_uri(disk_file).value())},
      {"unknown name", item_params("zz.1", kA)},
      {"nothing called", item_params("a.1", kA)},
      {"no item", Json::object()},
  };
  for (const Case& c : empty_cases) EXPECT_EQ(outgoing_calls(harness.backend, c.params), Json::array()) << c.name;
  EXPECT_EQ(harness.backend.pending_tasks.load(), 0u);
}

TEST(CallHierarchyUri, CanonicalPathOrAbsoluteFallback) {
  // Starts from the canonical current directory so that one reached through a link compares equal.
  // The missing paths below cannot be resolved on disk and are made absolute instead.
  const fs::path here = fs::canonical(fs::current_path());
  EXPECT_EQ(call_hierarchy_uri(here.generic_string()), path_to_uri(here.generic_string()));
  EXPECT_EQ(call_hierarchy_uri("/no/such/dir/x.txt"), "file:///no/such/dir/x.txt");
  EXPECT_EQ(call_hierarchy_uri("no_such_relative.txt"), path_to_uri((here / "no_such_relative.txt").generic_string()));
}

}  // namespace
}  // namespace qmk::test
