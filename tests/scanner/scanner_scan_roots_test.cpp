/*
 * Checks how build_scan_roots turns settings into an ordered list of scan roots, and which
 * messages it sends on the way. Each row of kCases describes the settings and the full expected
 * outcome, with "{T}" standing for a temporary folder tree. The fixture builds that tree once for
 * the suite, the test fills in the placeholders, runs the builder with a CapturingSink, and
 * compares roots, replace paths and messages in order. Rows and tree depend on each other:
 * changing a descriptor in the tree can change the result of several rows.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "scanner/scan_roots_builder.h"
#include "support/temp_tree.h"

namespace qmk {
namespace {

// Keeps apart the two ways a message can leave the builder, so a text sent through the wrong one
// fails the comparison.
enum class Channel { Log, Show };

struct Sent {
  Channel channel;
  MessageType type;
  std::string text;
  // Compares channel, type and text together, which is what EXPECT_EQ on two messages relies on.
  friend bool operator==(const Sent&, const Sent&) = default;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the same
// namespace as Sent. Without it a failed comparison would not show the message as readable text.
void PrintTo(const Sent& s, std::ostream* os) {
  *os << (s.channel == Channel::Show ? "show " : "log ") << static_cast<int>(s.type) << " " << s.text;
}

class CapturingSink final : public ScanMessageSink {
 public:
  // The text is copied because a string_view may refer to a string that is gone once the call
  // returns.
  void log(MessageType type, std::string_view text) override { sent.push_back({Channel::Log, type, std::string(text)}); }
  void show(MessageType type, std::string_view text) override {
    sent.push_back({Channel::Show, type, std::string(text)});
  }
  // Both channels append to one list, which keeps their relative order for the comparison.
  std::vector<Sent> sent;
};

constexpr const char* kNoGame = "Game path not configured — skipping auto-discovery of dependency mods";
constexpr const char* kNoDescriptor = "No descriptor.mod found in workspace — skipping dependency resolution";
// Shared by two rows that fail for different reasons, a descriptor that is a folder and one with
// invalid UTF-8, so only the common beginning is fixed.
constexpr const char* kReadFailed = "Failed to read descriptor.mod: *";
constexpr const char* kNoRegistry =
    "Mod registry not found. Set modRegistryPath or add paths via dependencyModPaths in the initialization options.";

// Texts may hold "{T}", the temporary tree's key; an expected text ending in
// "*" matches any text that begins with the rest.
struct Case {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  // Without a value the descriptor is not consulted: the first row names a workspace whose
  // descriptor declares two replace paths, yet expects none.
  std::optional<std::string> game_path;
  std::optional<std::string> registry;
  // Applies only when no registry is configured. ConfiguredRegistryMissing sets both, and the
  // default is not used as a fallback even though the configured folder does not exist.
  std::optional<std::string> default_registry;
  std::vector<std::string> explicit_paths;
  std::optional<std::string> workspace;
  // The order is part of the expectation: the game, then resolved dependencies, then explicit
  // paths, and the workspace last. When the workspace is the game folder itself, it appears only
  // once, at the front.
  std::vector<std::string> roots;
  bool first_is_game;
  // Expected with forward slashes, whatever separator the descriptor uses.
  std::vector<std::string> replace_paths;
  // The complete list in sending order; an extra message fails the test just as a lacking one
  // does.
  std::vector<Sent> messages;
};

Sent info(std::string text) { return {Channel::Log, MessageType::Info, std::move(text)}; }
Sent warn(std::string text) { return {Channel::Log, MessageType::Warning, std::move(text)}; }
Sent note(std::string text) { return {Channel::Log, MessageType::Log, std::move(text)}; }

// The placeholders are needed because this table is initialised before the temporary tree exists.
// To follow a row, take GameRegistryDescriptorAndExplicit: the descriptor in ws names "Dep One"
// and "Unknown", the registry knows only the first, so dep1 becomes a root and the summary says
// 1/2. The explicit path dep1 then finds its folder already listed and is skipped. Messages about
// dependencies follow the order of names in the descriptor and come before the summary.
const Case kCases[] = {
    {"NoGamePathReadsNoDescriptor", std::nullopt, "{T}/registry", std::nullopt,
     {"{T}/explicit", "{T}/missing", "{T}/game"}, "{T}/ws",
     // A dependency given without a game path is never the game root.
     {"{T}/explicit", "{T}/game", "{T}/ws"}, false, {},
     {note(kNoGame), info("Using explicit dependency mod path: {T}/explicit"),
      warn("Explicit dependency mod path does not exist: {T}/missing"),
      info("Using explicit dependency mod path: {T}/game")}},
    {"GameRegistryDescriptorAndExplicit", "{T}/game", "{T}/registry", std::nullopt, {"{T}/dep1"}, "{T}/ws",
     // A resolved dependency that is also an explicit path is a root once.
     {"{T}/game", "{T}/dep1", "{T}/ws"}, true, {"common/ideas", "history/states"},
     {info("Using HOI4 game path: {T}/game"), info("Using Paradox mod registry: {T}/registry"),
      info("Workspace mod declares replace_path: [\"common/ideas\", \"history/states\"]"),
      info("Resolved dependency mod: {T}/dep1"),
      info("Resolved 1/2 dependency mods from workspace descriptor.mod"),
      info("Skipped explicit dependency mod path {T}/dep1: already a scan root")}},
    // A folder that is a root already, under any spelling or through a link,
    // is not a second root: the workspace stays last and only there.
    {"NoFolderIsARootTwice", "{T}/game", "{T}/self_registry", std::nullopt,
     {"{T}/ws_self", "{T}/explicit", "{T}/ws_link", "{T}/explicit/", "{T}/game"}, "{T}/ws_self",
     {"{T}/game", "{T}/dep1", "{T}/explicit", "{T}/ws_self"}, true, {},
     {info("Using HOI4 game path: {T}/game"), info("Using Paradox mod registry: {T}/self_registry"),
      info("Skipped dependency mod {T}/ws_self: it is the workspace"),
      info("Skipped dependency mod {T}/ws_link: it is the workspace"),
      info("Skipped dependency mod {T}/game: already a scan root"),
      info("Resolved dependency mod: {T}/dep1"),
      info("Skipped dependency mod {T}/dep1/../dep1: already a scan root"),
      info("Resolved 1/5 dependency mods from workspace descriptor.mod"),
      info("Skipped explicit dependency mod path {T}/ws_self: it is the workspace"),
      info("Using explicit dependency mod path: {T}/explicit"),
      info("Skipped explicit dependency mod path {T}/ws_link: it is the workspace"),
      info("Skipped explicit dependency mod path {T}/explicit/: already a scan root"),
      info("Skipped explicit dependency mod path {T}/game: already a scan root")}},
    // Without a registry the descriptor is still read: its replace_path
    // folders count, and only its dependencies call for the notice.
    {"NoRegistryFolder", "{T}/game", std::nullopt, std::nullopt, {}, "{T}/ws", {"{T}/game", "{T}/ws"}, true,
     {"common/ideas", "history/states"},
     {info("Using HOI4 game path: {T}/game"), warn(kNoRegistry),
      info("Workspace mod declares replace_path: [\"common/ideas\", \"history/states\"]"),
      {Channel::Show, MessageType::Warning,
       "Quillmark: could not find the Paradox Interactive mod registry folder. Dependency mods from descriptor.mod "
       "won't be resolved. Set modRegistryPath in the initialization options to point to the correct location, or "
       "add paths manually via dependencyModPaths."}}},
    {"NoRegistryAndNoDependencies", "{T}/game", std::nullopt, std::nullopt, {}, "{T}/ws_bom_nodeps",
     {"{T}/game", "{T}/ws_bom_nodeps"}, true, {"gfx"},
     {info("Using HOI4 game path: {T}/game"), warn(kNoRegistry), info("Workspace mod declares replace_path: [\"gfx\"]"),
      info("No dependencies found in workspace descriptor.mod")}},
    {"NoRegistryAndNoDescriptor", "{T}/game", std::nullopt, std::nullopt, {}, "{T}/ws_plain",
     {"{T}/game", "{T}/ws_plain"}, true, {}, {info("Using HOI4 game path: {T}/game"), warn(kNoRegistry), note(kNoDescriptor)}},
    {"DefaultRegistryAndMarkedDescriptor", "{T}/game", std::nullopt, "{T}/registry", {}, "{T}/ws_bom",
     {"{T}/game", "{T}/registry/dep2", "{T}/ws_bom"}, true, {"gfx"},
     {info("Using HOI4 game path: {T}/game"), info("Using Paradox mod registry: {T}/registry"),
      info("Workspace mod declares replace_path: [\"gfx\"]"), info("Resolved dependency mod: {T}/registry/dep2"),
      info("Resolved 1/1 dependency mods from workspace descriptor.mod")}},
    {"NoDescriptor", "{T}/game", "{T}/registry", std::nullopt, {}, "{T}/ws_plain", {"{T}/game", "{T}/ws_plain"},
     true, {},
     {info("Using HOI4 game path: {T}/game"), info("Using Paradox mod registry: {T}/registry"), note(kNoDescriptor)}},
    {"NoDependencies", "{T}/game", "{T}/registry", std::nullopt, {}, "{T}/ws_nodeps",
     {"{T}/game", "{T}/ws_nodeps"}, true, {},
     {info("Using HOI4 game path: {T}/game"), info("Using Paradox mod registry: {T}/registry"),
      info("No dependencies found in workspace descriptor.mod")}},
    {"DescriptorIsAFolder", "{T}/game", "{T}/registry", std::nullopt, {}, "{T}/ws_folder",
     {"{T}/game", "{T}/ws_folder"}, true, {},
     {info("Using HOI4 game path: {T}/game"), info("Using Paradox mod registry: {T}/registry"), warn(kReadFailed)}},
    {"DescriptorNotUtf8", "{T}/game", "{T}/registry", std::nullopt, {}, "{T}/ws_bad", {"{T}/game", "{T}/ws_bad"},
     true, {},
     {info("Using HOI4 game path: {T}/game"), info("Using Paradox mod registry: {T}/registry"), warn(kReadFailed)}},
    {"ConfiguredRegistryMissing", "{T}/game", "{T}/nowhere", "{T}/registry", {}, "{T}/ws", {"{T}/game", "{T}/ws"},
     true, {"common/ideas", "history/states"},
     {info("Using HOI4 game path: {T}/game"), info("Using Paradox mod registry: {T}/nowhere"),
      info("Workspace mod declares replace_path: [\"common/ideas\", \"history/states\"]"),
      info("Resolved 0/2 dependency mods from workspace descriptor.mod")}},
    {"WorkspaceIsTheGame", "../game/", "{T}/registry", std::nullopt, {"{T}/explicit"}, "{T}/game",
     {"{T}/game", "{T}/explicit"}, true, {},
     {info("Using HOI4 game path: ../game/"), info("Using Paradox mod registry: {T}/registry"), note(kNoDescriptor),
      info("Using explicit dependency mod path: {T}/explicit"),
      info("Workspace root is the configured HOI4 game installation path — skipping duplicate workspace root to "
           "avoid double-scanning.")}},
    {"RelativeExplicitPathBelowWorkspace", std::nullopt, std::nullopt, std::nullopt, {"../explicit"}, "{T}/ws",
     {"{T}/explicit", "{T}/ws"}, false, {},
     {note(kNoGame), info("Using explicit dependency mod path: ../explicit")}},
    {"NoWorkspaceNamed", "{T}/game", "{T}/registry", std::nullopt, {}, std::nullopt, {"{T}/game"}, true, {},
     {info("Using HOI4 game path: {T}/game"), info("Using Paradox mod registry: {T}/registry"), note(kNoDescriptor)}},
    // A registry descriptor with path ".." names the folder around the
    // workspace; one naming an empty folder names no mod; an unreadable
    // descriptor is reported. An explicit path around the workspace is
    // skipped too.
    {"DependencyFoldersMustBeModsBesideTheWorkspace", "{T}/game", "{T}/nest/registry", std::nullopt,
     {"{T}/nest", "{T}/explicit"}, "{T}/nest/ws", {"{T}/game", "{T}/nest/dep", "{T}/explicit", "{T}/nest/ws"}, true,
     {},
     {info("Using HOI4 game path: {T}/game"), info("Using Paradox mod registry: {T}/nest/registry"),
      warn("Failed to read mod descriptor {T}/nest/registry/broken.mod: the file is not valid UTF-8"),
      warn("Skipped dependency mod {T}/nest/registry/..: it contains {T}/nest/ws"),
      warn("Skipped dependency mod {T}/explicit: not a mod folder"),
      info("Resolved dependency mod: {T}/nest/dep"),
      info("Resolved 1/4 dependency mods from workspace descriptor.mod"),
      warn("Skipped explicit dependency mod path {T}/nest: it contains {T}/nest/ws"),
      info("Using explicit dependency mod path: {T}/explicit")}},
    {"DependencyAroundTheGameIsSkipped", "{T}/nest/game", "{T}/nest/registry", std::nullopt, {}, "{T}/ws_up",
     {"{T}/nest/game", "{T}/ws_up"}, true, {},
     {info("Using HOI4 game path: {T}/nest/game"), info("Using Paradox mod registry: {T}/nest/registry"),
      warn("Failed to read mod descriptor {T}/nest/registry/broken.mod: the file is not valid UTF-8"),
      warn("Skipped dependency mod {T}/nest/registry/..: it contains {T}/nest/game"),
      info("Resolved 0/1 dependency mods from workspace descriptor.mod")}},
};

class ScanRootsBuild : public ::testing::TestWithParam<Case> {
 protected:
  // Runs once before the first case of the suite. The cases share the tree, so the test body must
  // not change it.
  static void SetUpTestSuite() {
    tree = new test::TempTree();
    const std::string t = tree->key();
    // The subfolders matter: common, events and history make their parents count as mod folders,
    // while explicit stays empty, so it is refused as a dependency yet accepted as an explicit
    // path. ws_folder holds a directory named descriptor.mod, which exists but cannot be read as a
    // file.
    for (const char* dir : {"game", "dep1/common", "registry/dep2/events", "explicit", "ws_plain",
                            "ws_folder/descriptor.mod", "nest/common", "nest/dep/history", "nest/game"})
      tree->make_dir(dir);
    // The relative path starts at the registry folder, so it leads to nest, which contains both
    // nest/ws and nest/game. That lets one descriptor serve the row where the workspace is
    // enclosed and the row where the game is.
    tree->write("nest/registry/up.mod", "name=\"Up\"\npath=\"..\"\n");
    tree->write("nest/registry/plain.mod", "name=\"Plain\"\npath=\"" + t + "/explicit\"\n");
    tree->write("nest/registry/dep.mod", "name=\"Dep\"\npath=\"" + t + "/nest/dep\"\n");
    // The 0xff byte makes the whole file invalid UTF-8. The warning is expected even in the row
    // whose workspace names only "Up", because registry descriptors are read before names are
    // looked up.
    tree->write("nest/registry/broken.mod", "name=\"Broken\xff\"\npath=\"" + t + "/nest/dep\"\n");
    // Four names with one usable folder give the expected 1/4: "Up" encloses the workspace,
    // "Plain" is empty and "Broken" cannot be read.
    tree->write("nest/ws/descriptor.mod", "dependencies = { \"Up\" \"Plain\" \"Dep\" \"Broken\" }\n");
    tree->write("ws_up/descriptor.mod", "dependencies = { \"Up\" }\n");
    tree->write("registry/dep1.mod", "name=\"Dep One\"\npath=\"" + t + "/dep1\"\n");
    // A relative path of the form "mod/dep2" is expected to end up as registry/dep2, inside the
    // registry folder itself.
    tree->write("registry/dep2.mod", "name=\"Dep Two\"\npath=\"mod/dep2\"\n");
    // The file contains a single backslash in history\states, and the expected replace path is
    // history/states. "Unknown" has no registry entry and adds to the total only.
    tree->write("ws/descriptor.mod",
                "name = \"Mod\"\nreplace_path = \"common/ideas\"\nreplace_path=\"history\\states\"\n"
                "dependencies = { \"Dep One\" \"Unknown\" }\n");
    // The byte-order mark stands directly before the first key, so replace_path is found only if
    // the mark is dropped. A hex escape takes in every hex digit after it: "r" ends it here, but a
    // key starting with a to f would need a split literal.
    tree->write("ws_bom/descriptor.mod", "\xEF\xBB\xBFreplace_path = \"gfx\"\ndependencies={\"Dep Two\"}\n");
    tree->write("ws_nodeps/descriptor.mod", "name = \"Mod\"\n");
    tree->write("ws_bom_nodeps/descriptor.mod", "\xEF\xBB\xBFname = \"Mod\"\nreplace_path = \"gfx\"\n");
    // Although "Dep One" is almost readable, the invalid byte makes the whole descriptor fail, so
    // no dependency is resolved from it.
    tree->write("ws_bad/descriptor.mod", "dependencies = { \"Dep One\xff\" }\n");
    tree->make_dir("game/common");
    // Five names lead to one new root, hence 1/5: "Self" and "Link" are the workspace, "Game" is
    // already a root, "Dep One" is added, and "Again" is dep1 a second time.
    tree->write("ws_self/descriptor.mod", "dependencies = { \"Self\" \"Link\" \"Game\" \"Dep One\" \"Again\" }\n");
    // Gives the workspace a second name, so comparing path strings alone would not recognise it.
    // The messages still show the path as it was given.
    std::filesystem::create_directory_symlink(tree->path("ws_self"), tree->path("ws_link"));
    tree->write("self_registry/self.mod", "name=\"Self\"\npath=\"" + t + "/ws_self\"\n");
    tree->write("self_registry/link.mod", "name=\"Link\"\npath=\"" + t + "/ws_link\"\n");
    tree->write("self_registry/game.mod", "name=\"Game\"\npath=\"" + t + "/game\"\n");
    tree->write("self_registry/dep.mod", "name=\"Dep One\"\npath=\"" + t + "/dep1\"\n");
    // Spells the folder of "Dep One" differently, which tests that duplicates are found by folder
    // and not by text.
    tree->write("self_registry/again.mod", "name=\"Again\"\npath=\"" + t + "/dep1/../dep1\"\n");
  }
  static void TearDownTestSuite() {
    delete tree;
    // Setup can run again in the same process, for example with repeated tests, and then starts
    // from a null pointer with a new tree.
    tree = nullptr;
  }

  static std::string fill(std::string text) {
    // Each search starts at the beginning again, so the loop ends only because the tree's key does
    // not itself contain "{T}".
    for (std::size_t at; (at = text.find("{T}")) != std::string::npos;) text.replace(at, 3, tree->key());
    return text;
  }
  // Keeps an unset value unset, since the builder treats a setting that is not configured
  // differently from one with a path.
  static std::optional<std::string> fill(const std::optional<std::string>& text) {
    return text ? std::optional<std::string>(fill(*text)) : std::nullopt;
  }

  static test::TempTree* tree;
};

test::TempTree* ScanRootsBuild::tree = nullptr;

TEST_P(ScanRootsBuild, RootsAndMessages) {
  const Case& c = GetParam();
  ScanRootSettings settings;
  // May be relative: in WorkspaceIsTheGame, "../game/" seen from the workspace {T}/game leads back
  // to {T}/game, while the message repeats the setting as written.
  settings.game_path = fill(c.game_path);
  settings.mod_registry_path = fill(c.registry);
  settings.default_mod_registry = fill(c.default_registry);
  for (const auto& p : c.explicit_paths) settings.dependency_mod_paths.push_back(fill(p));
  settings.workspace_root = fill(c.workspace);

  CapturingSink sink;
  const ScanRootList got = build_scan_roots(settings, sink);

  std::vector<std::string> roots;
  for (const auto& r : c.roots) roots.push_back(fill(r));
  EXPECT_EQ(got.roots, roots);
  EXPECT_EQ(got.first_is_game, c.first_is_game);
  EXPECT_EQ(got.replace_paths, c.replace_paths);

  // Must stop the test on a mismatch, because the loop uses one index for both lists. The printed
  // list shows which message is extra or lacking.
  ASSERT_EQ(sink.sent.size(), c.messages.size()) << ::testing::PrintToString(sink.sent);
  for (std::size_t i = 0; i < sink.sent.size(); ++i) {
    // A copy, since the shared case is const and its text is changed below.
    Sent want = c.messages[i];
    want.text = fill(want.text);
    Sent have = sink.sent[i];
    if (want.text.ends_with('*')) {
      want.text.pop_back();
      // On a matching beginning the actual text is replaced by the expected one, so the comparison
      // below still checks channel and type. Without a match it stays as it is, and the failure
      // shows the full text.
      if (have.text.starts_with(want.text)) have.text = want.text;
    }
    EXPECT_EQ(have, want) << "message " << i;
  }
}

// Uses the row's name instead of its index, giving names such as
// Cases/ScanRootsBuild.RootsAndMessages/NoDescriptor, so inserting a row does not rename the
// others.
INSTANTIATE_TEST_SUITE_P(Cases, ScanRootsBuild, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(QuotedListText, EscapesQuotesBackslashesAndControls) {
  EXPECT_EQ(quoted_list_text({}), "[]");
  EXPECT_EQ(quoted_list_text({"a\"b", "c\\d", "e\nf\x01"}), "[\"a\\\"b\", \"c\\\\d\", \"e\\nf\\u{1}\"]");
}

}  // namespace
}  // namespace qmk
