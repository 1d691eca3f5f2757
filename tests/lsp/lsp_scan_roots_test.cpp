/*
 * Builds the scan roots from a backend's settings in a temporary tree, then checks the list, the
 * messages sent to the client and the two places where the list is published. Building and
 * publishing are separate steps, so the first checks run on the returned value alone.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "index/scan_roots.h"
#include "lsp/scan_roots_setup.h"
#include "lsp_documents_harness.h"
#include "support/temp_tree.h"

namespace qmk {
namespace {

// Root building reads the backend's settings, speaks through its client and
// publishes to both root lists.
TEST(ScanRootsSetup, BuildsFromSettingsAndPublishes) {
  test::TempTree tree;
  tree.make_dir("game");
  tree.make_dir("ws");
  test::BackendHarness h;
  Backend& backend = h.backend;
  backend.config->set_game_path(tree.key() + "/game");
  backend.config->set_mod_registry_path(tree.key() + "/registry");
  // This folder is never created, so it must end in a warning and stay out of the roots.
  backend.config->set_dependency_mod_paths({tree.key() + "/missing"});
  backend.config->set_workspace_root(tree.key() + "/ws");

  const ScanRootList roots = build_scan_roots(backend);
  const std::vector<std::string> expected{tree.key() + "/game", tree.key() + "/ws"};
  EXPECT_EQ(roots.roots, expected);
  EXPECT_TRUE(roots.first_is_game);

  std::vector<std::pair<int, std::string>> logged;
  // Keeps type and text together and in order of sending; in the protocol 2 is a warning, 3 is
  // information and 4 is a log line.
  for (const Json& p : h.sink.params_of("window/logMessage"))
    logged.emplace_back(p["type"].get<int>(), p["message"].get<std::string>());
  const std::vector<std::pair<int, std::string>> want{
      {3, "Using HOI4 game path: " + tree.key() + "/game"},
      {3, "Using Paradox mod registry: " + tree.key() + "/registry"},
      {4, "No descriptor.mod found in workspace — skipping dependency resolution"},
      {2, "Explicit dependency mod path does not exist: " + tree.key() + "/missing"},
  };
  EXPECT_EQ(logged, want);

  publish_scan_roots(backend, roots);
  EXPECT_EQ(*backend.scan_roots.load(), expected);
  EXPECT_EQ(scan_roots(), expected);
}

}  // namespace
}  // namespace qmk
