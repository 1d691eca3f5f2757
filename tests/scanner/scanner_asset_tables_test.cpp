/*
 * Checks how asset tables, JSON objects of string pairs, are parsed and then loaded into a
 * SymbolIndex. Loading starts from the built-in rows and lays over them the rows of a usable file
 * found under the base folders. The tests read the outcome in two places, the index's maps and the
 * messages sent to the sink, where the order of the messages matters too.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "scanner/asset_tables.h"
#include "support/paths.h"
#include "support/temp_tree.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

TEST(ParseAssetTable, AcceptsOneObjectOfStrings) {
  struct Case {
    const char* text;
    // nullopt means the text was refused, which differs from an empty table: "{}" gives a table
    // without rows, "" gives nullopt.
    std::optional<AssetTable> expected;
  };
  // A byte order mark and outer whitespace are skipped, and the last of two equal keys wins. One
  // value that is not a string, or text after the closing brace, refuses the whole table and not
  // just that row.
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

// Keeps logged lines in the order they came and drops shown ones, so a message sent through show()
// would not appear in `sent`.
class Lines final : public ScanMessageSink {
 public:
  void log(MessageType type, std::string_view text) override { sent.emplace_back(type, std::string(text)); }
  void show(MessageType, std::string_view) override {}
  std::vector<std::pair<MessageType, std::string>> sent;
};

// The tables built into the program are the project's asset files, whatever
// folder the program runs from.
TEST(LoadAssetTables, BuiltInTablesWithoutAnyFileOnDisk) {
  const auto mappings = parse_asset_table(test::read_file(test::source_dir() / "assets/modifier_mappings.json"));
  const auto formats = parse_asset_table(test::read_file(test::source_dir() / "assets/modifier_formats.json"));
  ASSERT_TRUE(mappings && formats);
  // Guards the comparisons below, which would prove little if the project's file parsed to a
  // nearly empty table.
  ASSERT_GT(mappings->size(), 1000u);
  test::TempTree tree;
  SymbolIndex index;
  Lines lines;
  // One base does not exist and the other is an empty folder. Neither may cause a warning, as the
  // exact list of lines below shows.
  const std::vector<fs::path> bases = {tree.path("missing"), tree.root()};
  load_asset_tables(index, bases, lines);
  EXPECT_EQ(index.modifier_mappings.size(), mappings->size());
  EXPECT_EQ(index.modifier_formats.size(), formats->size());
  // Equal sizes together with a match for each expected name mean that the index holds no extra
  // rows.
  for (const auto& [name, text] : *mappings) EXPECT_EQ(index.modifier_mappings.get(name), text) << name;
  for (const auto& [name, text] : *formats) EXPECT_EQ(index.modifier_formats.get(name), text) << name;
  EXPECT_EQ(lines.sent,
            (std::vector<std::pair<MessageType, std::string>>{
                {MessageType::Info, fmt::format("Loaded {} modifier mappings from assets", mappings->size())},
                {MessageType::Info, fmt::format("Loaded {} modifier formats from assets", formats->size())}}));
}

// A file on disk lays newer rows over the built-in ones: the first base that
// reads and parses, a warning for one that exists and does not.
TEST(LoadAssetTables, FirstUsableBaseOnDiskLaysItsRowsOver) {
  test::TempTree tree;
  // Valid JSON, but the number makes the parser refuse it, so the search warns and goes on to the
  // next base.
  tree.write("first/assets/modifier_mappings.json", R"({"a": 1})");
  tree.write("second/assets/modifier_mappings.json",
             R"({"political_power_gain": "NEWER_KEY", "brand_new_modifier": "KEY_B"})");
  tree.write("third/assets/modifier_mappings.json", R"({"c": "KEY_C"})");
  tree.write("third/assets/modifier_formats.json", "\xEF\xBB\xBF{\"brand_new_modifier\": \"%1\"}");
  // A folder stands where the file should be: the path exists but cannot be read as a table, the
  // other way to earn a warning.
  tree.make_dir("first/assets/modifier_formats.json");
  // Loaded without bases as a measure of the built-in rows, so the sizes below need no fixed
  // numbers.
  SymbolIndex built_in;
  Lines ignored;
  load_asset_tables(built_in, std::vector<fs::path>{}, ignored);

  SymbolIndex index;
  Lines lines;
  const std::vector<fs::path> bases = {tree.path("first"), tree.path("missing"), tree.path("second"),
                                       tree.path("third")};
  load_asset_tables(index, bases, lines);
  // The second base has two rows but adds one to the size, because political_power_gain replaces a
  // built-in row.
  EXPECT_EQ(index.modifier_mappings.size(), built_in.modifier_mappings.size() + 1);
  EXPECT_EQ(index.modifier_mappings.get("political_power_gain"), std::optional<std::string>("NEWER_KEY"));
  EXPECT_EQ(index.modifier_mappings.get("brand_new_modifier"), std::optional<std::string>("KEY_B"));
  // The search ended at the second base, so the third base's mappings stay out.
  EXPECT_FALSE(index.modifier_mappings.get("c"));
  EXPECT_EQ(index.modifier_mappings.get("stability_factor"), built_in.modifier_mappings.get("stability_factor"));
  EXPECT_EQ(index.modifier_formats.get("brand_new_modifier"), std::optional<std::string>("%1"));
  // Each table looks for its own base: formats come from the third, since the second has no such
  // file.
  EXPECT_EQ(index.modifier_formats.size(), built_in.modifier_formats.size() + 1);

  // A warning and then an info line for the mappings, followed by the same pair for the formats.
  // Bases that lack a file add nothing.
  ASSERT_EQ(lines.sent.size(), 4u);
  EXPECT_EQ(lines.sent[0].first, MessageType::Warning);
  EXPECT_NE(lines.sent[0].second.find("first/assets/modifier_mappings.json"), std::string::npos);
  EXPECT_EQ(lines.sent[1].first, MessageType::Info);
  EXPECT_EQ(lines.sent[2].first, MessageType::Warning);
  EXPECT_NE(lines.sent[2].second.find("first/assets/modifier_formats.json"), std::string::npos);
  EXPECT_EQ(lines.sent[3].first, MessageType::Info);
}

}  // namespace
}  // namespace qmk
