/*
 * Checks two helpers behind the symbols handler: reading the line indexes of a list of files on a
 * thread pool, and taking the query string out of request params of differing shapes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/run_time.h"
#include "lsp/symbols_handler.h"
#include "support/temp_tree.h"

namespace qmk::test {
namespace {

TEST(SymbolsHandler, ParallelReadsIndexEveryFileOnce) {
  TempTree tree;
  BlockingPool pool;
  LineIndexStore store;
  // The tree and the store outlive each round, so the count goes into the file name to give each
  // round its own files.
  for (const std::size_t count : {0u, 1u, 7u, 8u, 9u, 23u}) {
    std::vector<std::string> files;
    for (std::size_t i = 0; i < count; ++i) {
      const std::string name = "f" + std::to_string(count) + "_" + std::to_string(i) + ".txt";
      // Even files hold a wide character before column 4 of line 0; odd ones are missing.
      if (i % 2 == 0) tree.write(name, "\xC3\xA9" "ab x\n");
      files.push_back(tree.key() + "/" + name);
    }
    const LineIndexCache cache = read_line_indexes(pool, store, files);
    ASSERT_EQ(cache.size(), count) << count;
    for (std::size_t i = 0; i < count; ++i) {
      const auto it = cache.find(files[i]);
      ASSERT_NE(it, cache.end()) << files[i];
      // Byte column 5 follows é (two bytes), a, b and the space, which makes 4 characters. A
      // missing file still gets a cache entry, and its position comes out as 0.
      const Range range = it->second->to_lsp_range(LineColRange{0, 5, 0, 6});
      EXPECT_EQ(range.start.character, i % 2 == 0 ? 4u : 0u) << files[i];
    }
  }
}

TEST(SymbolsHandler, QueryTextOfTheParams) {
  const std::vector<std::pair<Json, std::string>> cases = {
      {Json{{"query", "Abc"}}, "Abc"},
      {Json{{"query", 5}}, ""},
      {Json::object(), ""},
      {Json(nullptr), ""},
      {Json::array(), ""},
  };
  for (const auto& [params, query] : cases) EXPECT_EQ(workspace_symbol_query(params), query) << params.dump();
}

}  // namespace
}  // namespace qmk::test
