#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "support/lsp_client.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// A document of one long line with many findings far along it gets its list
// within the usual wait: the findings' ranges are not worked out from the
// start of the line again each.
TEST(E2eLongLine, FindingsFarAlongOneLineAreValidated) {
  const fs::path root = fs::temp_directory_path() / ("qmk_long_line_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "common");
  constexpr std::size_t kBlocks = 600'000;    // "a = { b = c } ", no finding: 8.4 MB
  constexpr std::size_t kFindings = 200'000;  // "x=y ", one finding each
  std::string text;
  text.reserve(kBlocks * 14 + kFindings * 4 + 1);
  for (std::size_t k = 0; k < kBlocks; ++k) text += "a = { b = c } ";
  for (std::size_t k = 0; k < kFindings; ++k) text += "x=y ";
  text += '\n';

  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string uri = file_uri(root / "common") + "/one_line.txt";
  server.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  json diagnostics;
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    const auto message = server.next_message(std::max(left, std::chrono::milliseconds(1)));
    if (!message) break;
    if (message->value("method", "") == "textDocument/publishDiagnostics" && (*message)["params"]["uri"] == uri) {
      diagnostics = (*message)["params"]["diagnostics"];
      break;
    }
  }
  ASSERT_TRUE(diagnostics.is_array()) << "no diagnostics published";
  // Each "x=y" and the trailing blank.
  EXPECT_EQ(diagnostics.size(), kFindings + 1);
  const auto last = static_cast<int>(kBlocks * 14 + (kFindings - 1) * 4 + 1);
  bool found = false;
  for (const auto& d : diagnostics)
    if (d.value("code", "") == "styling_assignment_space" &&
        d["range"] == json({{"start", {{"line", 0}, {"character", last}}}, {"end", {{"line", 0}, {"character", last + 1}}}}))
      found = true;
  EXPECT_TRUE(found);
  fs::remove_all(root);
}

}  // namespace
}  // namespace qmk::test
