#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "scanner/asset_tables.h"
#include "support/temp_tree.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

TEST(ParseAssetTable, AcceptsOneObjectOfStrings) {
  struct Case {
    const char* text;
    std::optional<AssetTable> expected;
  };
  const Case cases[] = {
      {R"({"a": "A", "b": "B"})", AssetTable{{"a", "A"}, {"b", "B"}}},
      {"\xEF\xBB\xBF{\"a\": \"A\"}", AssetTable{{"a", "A"}}},
      {" \r\n{}\t\n", AssetTable{}},
      {R"({"a": "A", "a": "later"})", AssetTable{{"a", "later"}}},
      {R"({"a": 1})", std::nullopt},
      {R"({"a": "A"} x)", std::nullopt},
      {R"(["a"])", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_asset_table(c.text), c.expected) << c.text;
}

class Lines final : public ScanMessageSink {
 public:
  void log(MessageType type, std::string_view text) override { sent.emplace_back(type, std::string(text)); }
  void show(MessageType, std::string_view) override {}
  std::vector<std::pair<MessageType, std::string>> sent;
};

TEST(LoadAssetTables, TakesTheFirstBaseThatReadsAndParses) {
  test::TempTree tree;
  tree.write("first/assets/modifier_mappings.json", R"({"a": 1})");
  tree.write("second/assets/modifier_mappings.json", R"({"a": "KEY_A", "b": "KEY_B"})");
  tree.write("third/assets/modifier_mappings.json", R"({"c": "KEY_C"})");
  tree.write("third/assets/modifier_formats.json", "\xEF\xBB\xBF{\"a\": \"{0}%\"}");
  SymbolIndex index;
  Lines lines;
  const std::vector<fs::path> bases = {tree.path("first"), tree.path("missing"), tree.path("second"),
                                       tree.path("third")};
  load_asset_tables(index, bases, lines);
  EXPECT_EQ(index.modifier_mappings.size(), 2u);
  EXPECT_EQ(index.modifier_mappings.get("b"), std::optional<std::string>("KEY_B"));
  EXPECT_EQ(index.modifier_formats.get("a"), std::optional<std::string>("{0}%"));
  ASSERT_EQ(lines.sent.size(), 3u);
  EXPECT_EQ(lines.sent[0].first, MessageType::Warning);
  EXPECT_NE(lines.sent[0].second.find("first/assets/modifier_mappings.json"), std::string::npos);
  EXPECT_EQ(lines.sent[1], std::pair(MessageType::Info, std::string("Loaded 2 modifier mappings from assets")));
  EXPECT_EQ(lines.sent[2], std::pair(MessageType::Info, std::string("Loaded 1 modifier formats from assets")));
}

TEST(LoadAssetTables, NoUsableFileWarnsAndLeavesTheTable) {
  test::TempTree tree;
  tree.make_dir("base/assets/modifier_mappings.json");
  SymbolIndex index;
  index.modifier_mappings.insert(SharedStr("kept"), "KEPT");
  Lines lines;
  const std::vector<fs::path> bases = {tree.path("base")};
  load_asset_tables(index, bases, lines);
  EXPECT_EQ(index.modifier_mappings.size(), 1u);
  ASSERT_EQ(lines.sent.size(), 3u);
  for (const auto& [type, text] : lines.sent) EXPECT_EQ(type, MessageType::Warning) << text;
}

}  // namespace
}  // namespace qmk
