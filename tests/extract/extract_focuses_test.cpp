#include <gtest/gtest.h>

#include <tuple>

#include "extract/extract_snippet.h"
#include "extract/focuses.h"

namespace qmk {
namespace {

using testing::extract_snippet;
using testing::sorted_rows;
using Out = ExtractorOutput<FocusRecord>;
// name, line, start column, end column
using Row = std::tuple<std::string, std::uint32_t, std::uint32_t, std::uint32_t>;

std::vector<Row> rows_of(const Out& out) {
  return sorted_rows(out, [](const auto& e) {
    return Row{e.first, e.second.range.start_line, e.second.range.start_col, e.second.range.end_col};
  });
}

TEST(ExtractFocuses, FindsFocusesAtAnyDepth) {
  struct Case {
    std::string_view source;
    std::vector<Row> expected;
  };
  const Case cases[] = {
      // nested focuses, each with the range of its own "focus" key
      {"focus = { id = A focus = { id = B } }", {{"A", 0, 0, 5}, {"B", 0, 17, 22}}},
      {"focus_tree = {\n  focus = { id = A }\n}", {{"A", 1, 2, 7}}},
      // no id: nothing recorded, the block is still searched
      {"focus = { x = 1 focus = { id = C } }", {{"C", 0, 16, 21}}},
      // exact key match
      {"Focus = { id = A }", {}},
      {"focus = { ID = A }", {}},
      // the first id with a text value counts
      {"focus = { id = 5 id = { } id = B id = C }", {{"B", 0, 0, 5}}},
      {"focus = { id = \"Q\" }", {{"Q", 0, 0, 5}}},
      {"focus = yes", {}},
      // shared focus: the value's range; a block value is searched, not recorded
      {"shared_focus = S", {{"S", 0, 15, 16}}},
      {"shared_focus = { id = S }", {}},
      {"shared_focus = { focus = { id = T } }", {{"T", 0, 17, 22}}},
      // later definition wins
      {"focus = { id = A } focus = { id = A }", {{"A", 0, 19, 24}}},
      // bare blocks and bare tagged blocks are entered, tagged statement values are not
      {"{ focus = { id = A } }", {{"A", 0, 2, 7}}},
      {"x = { tag { focus = { id = A } } }", {{"A", 0, 12, 17}}},
      {"x = rgb { focus = { id = A } }", {}},
      {"focus = rgb { id = A }", {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rows_of(extract_snippet<Out>(c.source, extract_focuses)), c.expected) << c.source;
  }
}

TEST(ExtractFocuses, RecordsShareThePathTextAsGiven) {
  const Out out = extract_snippet<Out>("focus = { id = A } shared_focus = B", extract_focuses, "C:\\mod\\focus.txt");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out.at("A").file, "C:\\mod\\focus.txt");
  EXPECT_TRUE(out.at("A").file.same_buffer(out.at("B").file));
}

TEST(ExtractFocuses, LaterFileReplacesEarlierInOneOutput) {
  Out out;
  for (std::string_view path : {"a.txt", "b.txt"}) {
    const ParsedFile file = parse_script("focus = { id = A }");
    extract_focuses(items_of(file.items), file.text_view(), path, out);
  }
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out.at("A").file, "b.txt");
}

}  // namespace
}  // namespace qmk
