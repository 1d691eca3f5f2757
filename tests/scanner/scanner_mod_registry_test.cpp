/*
 * Checks how mod descriptors are parsed and how the dependency names in them become mod folders.
 * Two tables of texts go straight to the parsers, with no files involved. The fixture then writes
 * a registry of descriptors into a temporary tree, resolves lists of names against it and collects
 * the warnings in a sink. The last tests cover which folders count as mods, which folders lie
 * above a protected one, and where the registry is expected.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "scanner/mod_registry.h"
#include "support/temp_tree.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;

// One row for either parser suite. The name becomes the test's name, so it must be unique within
// its suite and hold only letters, digits and underscores.
struct TextCase {
  const char* name;
  std::string text;
  Names expected;
};

class DescriptorDependencies : public ::testing::TestWithParam<TextCase> {};

TEST_P(DescriptorDependencies, Names) {
  EXPECT_EQ(parse_descriptor_dependencies(GetParam().text), GetParam().expected);
}

// A row passes only if the whole list matches, order and repeats included. In NestedBracesCount
// the depth runs 1, 2, 1, 0, so "B" still belongs to the block and "C", after the closing brace,
// does not. UnclosedBlock yields nothing at all, not the names read so far. In
// ScalarOccurrencePassedOver the first hit is followed by "_count", so the search has to go on to
// the next one.
INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptorDependencies,
    ::testing::Values(
        TextCase{"TwoQuotedNames", "name = \"m\"\ndependencies = {\n\t\"Alpha\"\n\t\"Beta Mod\"\n}\n", {"Alpha", "Beta Mod"}},
        TextCase{"CapitalsNoBlanks", "DEPENDENCIES={\"Alpha\"}", {"Alpha"}},
        TextCase{"UnquotedWordsIgnored", "dependencies = { Alpha Beta }", {}},
        TextCase{"ScalarOccurrencePassedOver", "dependencies_count = 3\ndependencies = { \"X\" }", {"X"}},
        TextCase{"LongerKeyEndingInWord", "extra_dependencies = { \"Y\" }", {"Y"}},
        TextCase{"SecondBlockIgnored", "dependencies = { \"A\" }\ndependencies = { \"B\" }", {"A"}},
        TextCase{"UnclosedBlock", "dependencies = { \"A\" \"B\"", {}},
        TextCase{"BraceIsLastCharacter", "dependencies = {", {}},
        TextCase{"NoEqualsSign", "dependencies { \"A\" }", {}},
        TextCase{"CommentedNameStillTaken", "dependencies = {\n# \"C\"\n\"D\"\n}", {"C", "D"}},
        TextCase{"NestedBracesCount", "dependencies = { \"A\" { \"B\" } } \"C\"", {"A", "B"}},
        TextCase{"TrimmedAndEmptyDropped", "dependencies = { \"  spaced  \" \"\" \"   \" }", {"spaced"}},
        TextCase{"DuplicatesKept", "dependencies = { \"A\" \"A\" }", {"A", "A"}},
        TextCase{"NoOccurrence", "name = \"m\"\nversion = \"1\"", {}},
        TextCase{"EmptyText", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

class DescriptorReplacePaths : public ::testing::TestWithParam<TextCase> {};

TEST_P(DescriptorReplacePaths, Values) {
  EXPECT_EQ(parse_descriptor_replace_paths(GetParam().text), GetParam().expected);
}

// Quotes are dropped only at the two ends of a value. In CommentStaysInValue the text after "="
// begins with a quote but ends in "d", so just the first quote goes and the inner one stays. The
// byte-order mark is written as hex escapes, which take in every hex digit that follows; the "r"
// of the key ends the last one, while a key starting with a to f would need a split literal.
INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptorReplacePaths,
    ::testing::Values(
        TextCase{"Quoted", "replace_path = \"common/ideas\"\n", {"common/ideas"}},
        TextCase{"ByteOrderMarkSkipped", "\xEF\xBB\xBFreplace_path = \"common/ideas\"\n", {"common/ideas"}},
        TextCase{"BackslashesAndCapitals", "REPLACE_PATH=\"history\\states\"", {"history/states"}},
        TextCase{"CommentStaysInValue", "replace_path = \"events\" # old", {"events\" # old"}},
        TextCase{"CommentLineSkipped", "# replace_path = \"x\"\n", {}},
        TextCase{"EmptyValueSkipped", "replace_path = \"\"\nreplace_path =   \n", {}},
        TextCase{"NoEqualsSkipped", "replace_path\n", {}},
        TextCase{"CarriageReturns", "replace_path = \"a\"\r\nreplace_path = b\r\n", {"a", "b"}},
        TextCase{"LoneCarriageReturnsEndLines",
                 "name = \"m\"\rreplace_path = \"a\"\r# replace_path = \"c\"\r\rreplace_path = b\r",
                 {"a", "b"}},
        TextCase{"InsideABlockCounts", "x = {\n  replace_path=\"gfx\"\n}", {"gfx"}},
        TextCase{"OtherKeysIgnored", "name = \"m\"\npath = \"p\"\nreplace_paths = \"q\"", {}},
        TextCase{"FileOrderKept", "replace_path = \"b\"\nreplace_path = \"a\"", {"b", "a"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Keeps the warnings alone, so a test can compare the complete list without other message types
// getting in the way.
class WarningSink final : public ScanMessageSink {
 public:
  void log(MessageType type, std::string_view text) override {
    // The view may point at text that ends with the call, so a copy is stored.
    if (type == MessageType::Warning) texts.emplace_back(text);
  }
  void show(MessageType, std::string_view) override {}
  std::vector<std::string> texts;
};

// A registry folder of descriptors next to the mod folders they name.
class ModRegistry : public ::testing::Test {
 protected:
  // Each descriptor differs from a plain one in a single respect, and most name the existing
  // folder alpha. A name that fails to resolve therefore fails because of that difference, not
  // because its folder is absent.
  void SetUp() override {
    tree.make_dir("alpha");
    tree.make_dir("registry/beta");
    tree.make_dir("registry/eps");
    tree.make_dir("dup_first");
    tree.make_dir("dup_second");
    registry = tree.path("registry");
    // The tree's own path is only known at run time, so absolute paths in the descriptors are put
    // together from it.
    const std::string t = tree.key();
    tree.write("registry/a.mod", "name=\"Alpha\"\npath=\"" + t + "/alpha\"\n");
    // A leading "mod/" stands for the registry folder itself, so this path means registry/beta and
    // not registry/mod/beta.
    tree.write("registry/b.mod", "version = \"1\"\nname = \"Beta\"\npath = \"mod/beta\"\n");
    tree.write("registry/c.mod", "name  = \"Gamma\"\npath = \"" + t + "/alpha\"\n");
    tree.write("registry/d.mod", "Name = \"Delta\"\npath = \"" + t + "/alpha\"\n");
    tree.write("registry/e.mod", "  name=\"Eps\"  \r\nPATH = \"eps\"\r\n");
    tree.write("registry/f.mod", "name=\"Missing\"\npath=\"" + t + "/nowhere\"\n");
    // Both folders of the Dup pair exist, so the result shows which descriptor was chosen and not
    // merely which folder was found.
    tree.write("registry/g.mod", "name=\"Dup\"\npath=\"" + t + "/dup_first\"\n");
    tree.write("registry/h.mod", "name=\"Dup\"\npath=\"" + t + "/dup_second\"\n");
    tree.write("registry/i.MOD", "name=\"Upper\"\npath=\"" + t + "/alpha\"\n");
    // The byte 0xFF occurs nowhere in valid UTF-8, which makes the whole descriptor unreadable,
    // its good path line included.
    tree.write("registry/k.mod", "name=\"Bad\xff\"\npath=\"" + t + "/alpha\"\n");
    tree.write("registry/l.mod", "name=\"NoPath\"\n");
    tree.write("registry/m.mod", "name=\"\"\nname=\"Late\"\npath=\"" + t + "/alpha\"\n");
    // Writing a file below it makes folder.mod a directory whose name has the right extension.
    tree.write("registry/folder.mod/x.txt", "name=\"Folder\"\n");
    tree.write("registry/n.mod", "\xEF\xBB\xBFname=\"Marked\"\npath=\"" + t + "/alpha\"\n");
    tree.write("registry/o.mod", "name=\"Lone\"\rpath=\"" + t + "/alpha\"\r");
  }

  test::TempTree tree;
  fs::path registry;
  // Gathers over all calls made within one test; gtest builds a new fixture, and so an empty sink,
  // for the next.
  WarningSink warnings;
};

TEST_F(ModRegistry, ResolvesNamesInTheirOrder) {
  struct Case {
    Names names;
    std::vector<std::string> folders;  // below the tree
  };
  const Case cases[] = {
      {{}, {}},
      {{"Alpha", "Beta"}, {"alpha", "registry/beta"}},
      {{"Beta", "Alpha", "Beta"}, {"registry/beta", "alpha", "registry/beta"}},
      // Two blanks before "=", or a capital N: no name line.
      {{"Gamma", "Delta"}, {}},
      // Any other relative path lies below the registry.
      {{"Eps"}, {"registry/eps"}},
      {{"Missing", "Alpha"}, {"alpha"}},
      // The first descriptor declaring a name wins.
      {{"Dup"}, {"dup_first"}},
      // Names match byte for byte.
      {{"alpha", "ALPHA"}, {}},
      // Upper-case extension, not UTF-8, no path line, a folder: nothing.
      {{"Upper", "Bad\xff", "NoPath", "Folder"}, {}},
      // An empty name line is passed over for the next.
      {{"Late"}, {"alpha"}},
      // A byte-order mark does not hide the first line.
      {{"Marked"}, {"alpha"}},
      // A carriage return alone ends a line.
      {{"Lone"}, {"alpha"}},
  };
  for (const Case& c : cases) {
    std::vector<fs::path> expected;
    for (const std::string& folder : c.folders) expected.push_back(tree.path(folder));
    std::vector<std::string> got_text, expected_text;
    // Both sides are normalised and compared as text, so a different spelling of the same folder
    // does not fail the test. Order and repeats do count: asking for Beta, Alpha, Beta must give
    // three folders.
    for (const auto& p : resolve_dependency_mods(registry, c.names, warnings))
      got_text.push_back(p.lexically_normal().string());
    for (const auto& p : expected) expected_text.push_back(p.lexically_normal().string());
    EXPECT_EQ(got_text, expected_text) << ::testing::PrintToString(c.names);
  }
}

TEST_F(ModRegistry, UnlistableFolderGivesNothing) {
  const Names names{"Alpha"};
  EXPECT_TRUE(resolve_dependency_mods(tree.path("no_registry"), names, warnings).empty());
  // Here the registry path names a regular file, which must be treated like a missing folder: no
  // result and no warning.
  EXPECT_TRUE(resolve_dependency_mods(tree.path("registry/a.mod"), names, warnings).empty());
  EXPECT_TRUE(warnings.texts.empty());
}

// A descriptor that cannot be read is named in a warning; a link is not
// followed (the walk's rule), whatever it names.
TEST_F(ModRegistry, UnreadableDescriptorsAreReported) {
  // The target is a good descriptor for Alpha, yet the link is reported and adds no second result.
  fs::create_symlink(tree.path("registry/a.mod"), tree.path("registry/link.mod"));
  fs::create_symlink("/etc/passwd", tree.path("registry/outside.mod"));
  const Names names{"Alpha"};
  ASSERT_EQ(resolve_dependency_mods(registry, names, warnings).size(), 1u);
  const std::string r = tree.key() + "/registry/";
  // Comparing the full list also fixes the order, by file name, and shows that i.MOD, folder.mod
  // and the descriptor without a path cause no warning.
  EXPECT_EQ(warnings.texts, (std::vector<std::string>{
                                "Failed to read mod descriptor " + r + "k.mod: the file is not valid UTF-8",
                                "Failed to read mod descriptor " + r + "link.mod: not a regular file",
                                "Failed to read mod descriptor " + r + "outside.mod: not a regular file",
                            }));
}

TEST(ModFolders, ADependencyIsAModFolderBesideTheWorkspaceAndTheGame) {
  test::TempTree tree;
  tree.make_dir("mods/with_common/common");
  tree.write("mods/with_descriptor/descriptor.mod", "name = \"x\"\n");
  tree.make_dir("mods/empty");
  tree.make_dir("mods/odd/common_extra");
  tree.write("mods/file.txt", "");
  tree.make_dir("mods/ws/common");
  const std::string t = tree.key();
  // The order matters when a folder lies above both entries: for the tree itself the first one,
  // mods/ws, is the answer.
  const std::vector<std::string> keep_out = {t + "/mods/ws", t + "/game"};
  struct Case {
    const char* folder;
    bool mod;
    std::optional<std::string> above;
  };
  const Case cases[] = {
      {"mods/with_common", true, std::nullopt},
      {"mods/with_descriptor", true, std::nullopt},
      {"mods/empty", false, std::nullopt},
      {"mods/odd", false, std::nullopt},
      {"mods/file.txt", false, std::nullopt},
      {"mods/missing", false, std::nullopt},
      // The workspace itself is not above itself.
      {"mods/ws", true, std::nullopt},
      {"mods", false, t + "/mods/ws"},
      {"mods/with_common/..", false, t + "/mods/ws"},
      {"", false, t + "/mods/ws"},
  };
  for (const Case& c : cases) {
    const fs::path folder = tree.path(c.folder);
    EXPECT_EQ(is_mod_folder(folder), c.mod) << c.folder;
    EXPECT_EQ(folder_above(folder, keep_out), c.above) << c.folder;
  }
  // The file system root is nothing but a separator, so a comparison that adds another slash to
  // the folder would miss it.
  EXPECT_EQ(folder_above("/", keep_out), t + "/mods/ws");
}

// The profile folder wins when both are given, home is used when it is alone, and with neither
// there is no registry path at all.
TEST(ModRegistryDir, UnderProfileOrHome) {
  struct Case {
    std::optional<std::string_view> profile, home;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"C:/Users/u", "/home/u", "C:/Users/u/Documents/Paradox Interactive/Hearts of Iron IV/mod"},
      {std::nullopt, "/home/u", "/home/u/.local/share/Paradox Interactive/Hearts of Iron IV/mod"},
      {std::nullopt, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto got = mod_registry_dir_under(c.profile, c.home);
    // An empty result has no path to convert, so it is mapped to an empty optional first. The
    // generic form keeps forward slashes on every platform.
    EXPECT_EQ(got ? std::optional<std::string>(got->generic_string()) : std::nullopt, c.expected);
  }
}

}  // namespace
}  // namespace qmk
