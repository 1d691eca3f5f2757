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

// The index write of a document of many variable operations on one line takes
// as long as that of the same operations on lines of their own: a rename of
// another document, which waits for the writes before it, answers at once.
TEST(E2eLongLine, RenameAfterOperationsOnOneLine) {
  const fs::path root = fs::temp_directory_path() / ("qmk_long_line_rename_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "common" / "scripted_effects");
  constexpr std::size_t kOperations = 100'000;
  std::string text = "lg_eff = { ";
  text.reserve(kOperations * 26 + 16);
  for (std::size_t k = 0; k < kOperations; ++k) text += "set_variable = { a = 1 }  ";
  text += "}\n";

  LspProcess server({}, root);
  ASSERT_TRUE(server.initialize(nullptr, file_uri(root))) << server.stderr_text();
  ASSERT_TRUE(initialized_and_scanned(server));
  const std::string folder = file_uri(root / "common" / "scripted_effects");
  const std::string small = folder + "/small.txt";
  server.notify("textDocument/didOpen", {{"textDocument",
                                          {{"uri", small},
                                           {"languageId", "hoi4"},
                                           {"version", 1},
                                           {"text", "lg_small = {\n\tset_variable = { qz = 1 }\n}\n"}}}});
  server.notify("textDocument/didOpen",
                {{"textDocument", {{"uri", folder + "/long.txt"}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
  json params = position_params(small, 1, 18);
  params["newName"] = "qy";
  const auto answer = server.response(server.request("textDocument/rename", params), 20s);
  ASSERT_TRUE(answer) << "no rename answer";
  const json edit = {{"range", {{"start", {{"line", 1}, {"character", 18}}}, {"end", {{"line", 1}, {"character", 20}}}}},
                     {"newText", "qy"}};
  EXPECT_EQ((*answer)["result"]["changes"], json({{small, json::array({edit})}})) << answer->dump();
  fs::remove_all(root);
}

}  // namespace
}  // namespace qmk::test
