#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/lsp_client.h"
#include "support/paths.h"
#include "utils/file_text.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* kGameEffects = "common/scripted_effects/BEL_scripted_effects.txt";
constexpr const char* kGameEffect = "BEL_times_gold_reserves_were_spent";

// A mod workspace over the reference game, with a dependency mod when a
// test asks for one, all removed after the test.
class E2eShadowedFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    base = fs::weakly_canonical(fs::temp_directory_path()) /
           ("qmk_shadowed_" + std::to_string(::getpid()) + "_" + info->name());
    fs::remove_all(base);
  }
  void TearDown() override { fs::remove_all(base); }

  static std::string uri(const fs::path& path) { return "file://" + path.generic_string(); }

  static void open(LspProcess& server, const std::string& uri, const std::string& text) {
    server.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  }

  // Waits for the next list of `uri`: the notifications before it are handled.
  static bool published(LspProcess& server, const std::string& uri) {
    while (auto message = server.next_message(std::chrono::seconds(30)))
      if (message->value("method", "") == "textDocument/publishDiagnostics" && (*message)["params"]["uri"] == uri)
        return true;
    return false;
  }

  static bool until_method(LspProcess& server, std::string_view method, std::string_view log_prefix = {}) {
    while (auto message = server.next_message(std::chrono::seconds(60))) {
      if (message->value("method", "") != method) continue;
      if (log_prefix.empty() || (*message)["params"]["message"].get<std::string>().starts_with(log_prefix)) return true;
    }
    return false;
  }

  // The names workspace/symbol lists for `query`.
  static std::vector<std::string> symbols(LspProcess& server, const std::string& query) {
    std::vector<std::string> names;
    const json answer = ask(server, "workspace/symbol", {{"query", query}});
    if (answer.contains("result") && answer["result"].is_array())
      for (const json& symbol : answer["result"]) names.push_back(symbol.value("name", ""));
    return names;
  }

  static bool listed(LspProcess& server, const std::string& name) {
    for (const std::string& found : symbols(server, name))
      if (found == name) return true;
    return false;
  }

  fs::path base;
};

// An editor that restores its tabs opens them while the start-up scan runs.
// A workspace document at the place of an earlier root's file hides that
// file once the start-up is over, as it does when opened after the scan, and
// a save and close of it change nothing about that.
TEST_F(E2eShadowedFiles, ADocumentOpenedDuringTheScanHidesTheEarlierRootsFile) {
  QMK_REQUIRE_GAME();
  const fs::path dep = base / "dep";
  write_file(dep / "common/scripted_effects/hx_b.txt", "hx_dep = { }\n");
  // Enough files that the scan still reads the scripted effects when the
  // document comes.
  constexpr int kFiles = 5000;
  char name[32];
  for (int i = 0; i < kFiles; ++i) {
    std::snprintf(name, sizeof name, "%05d", i);
    write_file(dep / ("common/scripted_effects/fill" + std::string(name) + ".txt"),
               "fill_eff_" + std::string(name) + " = { }\n");
  }
  struct Case {
    const char* label;
    const char* relative;  // the document's place below the workspace
    const char* hidden;    // the earlier root's effect there
  };
  const Case cases[] = {
      {"a dependency's file", "common/scripted_effects/hx_b.txt", "hx_dep"},
      {"a game file", kGameEffects, kGameEffect},
  };
  const std::string text = "hx_r = { log = 2 }\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path mod = base / "mod";
    fs::remove_all(mod);
    write_file(mod / "common/ideas/probe.txt", "ideas = { }\n");
    const fs::path file = mod / c.relative;
    LspProcess server({}, base);
    ASSERT_TRUE(server.initialize({{"gamePath", game_dir().string()}, {"dependencyModPaths", {dep.string()}}},
                                  uri(mod), watching_client()))
        << server.stderr_text();
    server.notify("initialized", json::object());
    // Logged once the walk is done, before the scan stores anything.
    ASSERT_TRUE(until_method(server, "window/logMessage", "Starting localization scan"));
    open(server, uri(file), text);
    ASSERT_TRUE(until_method(server, "hoi4/colorCodes"));
    EXPECT_TRUE(listed(server, "hx_r"));
    EXPECT_FALSE(listed(server, c.hidden)) << "after the start-up";

    write_file(file, text);
    server.notify("workspace/didChangeWatchedFiles", {{"changes", {{{"uri", uri(file)}, {"type", 1}}}}});
    server.notify("textDocument/didClose", {{"textDocument", {{"uri", uri(file)}}}});
    const std::string probe = uri(mod / "common/ideas/probe.txt");
    open(server, probe, "ideas = { }\n");
    ASSERT_TRUE(published(server, probe));
    EXPECT_TRUE(listed(server, "hx_r"));
    EXPECT_FALSE(listed(server, c.hidden)) << "after the save and close";
  }
}

// A workspace copy of a game file that the scan cannot read, created on a
// running server, hides the game's file there as it does on a fresh start:
// the scan picks the workspace's file for that place and then skips it.
TEST_F(E2eShadowedFiles, AnUnreadableCopyCreatedLaterHidesTheGameFile) {
  QMK_REQUIRE_GAME();
  struct Case {
    const char* label;
    std::string bytes;
    std::function<void(const fs::path&)> spoil = {};
    bool ordinary_user = false;  // the server must not be root, whom no file mode stops
  };
  const Case cases[] = {
      {"not UTF-8", "hx_bel = { }\n\xff\n"},
      {"unreadable", "hx_bel = { }\n", [](const fs::path& p) { fs::permissions(p, fs::perms::none); }, true},
      {"over the size limit", "hx_bel = { }\n", [](const fs::path& p) { fs::resize_file(p, kMaxFileBytes + 1); }},
  };
  std::string skipped;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path mod = base / "mod";
    fs::remove_all(mod);
    write_file(mod / "common/ideas/user.txt", "ideas = { }\n");
    std::vector<std::string> launcher;
    if (c.ordinary_user) {
      std::string why_not;
      auto ordinary = ordinary_user_launcher(base, why_not);
      if (!ordinary) {
        skipped += std::string(c.label) + ": " + why_not + ". ";
        continue;
      }
      launcher = std::move(*ordinary);
    }
    LspProcess server({}, base, launcher);
    ASSERT_TRUE(server.initialize({{"gamePath", game_dir().string()}}, uri(mod))) << server.stderr_text();
    ASSERT_TRUE(initialized_and_scanned(server));
    const std::string user = uri(mod / "common/ideas/user.txt");
    open(server, user, "ideas = { }\n");
    ASSERT_TRUE(published(server, user));
    ASSERT_TRUE(listed(server, kGameEffect));

    const fs::path copy = mod / kGameEffects;
    write_file(copy, c.bytes);
    if (c.spoil) c.spoil(copy);
    server.notify("workspace/didChangeWatchedFiles",
                  {{"changes", {{{"uri", uri(copy)}, {"type", 1}}, {{"uri", user}, {"type", 2}}}}});
    ASSERT_TRUE(published(server, user));
    EXPECT_FALSE(listed(server, kGameEffect)) << ::testing::PrintToString(symbols(server, "BEL_times_gold"));
    EXPECT_FALSE(listed(server, "hx_bel"));
  }
  if (!skipped.empty()) GTEST_SKIP() << skipped;
}

}  // namespace
}  // namespace qmk::test
