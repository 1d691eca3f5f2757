/*
 * Sends 400 document changes in a row to a running server and checks that a definition request
 * sent straight after them is still answered quickly. The changes go to documents other than the
 * one the request names, first all to a single document, then spread over 400. Each case starts
 * its own server, opens the target, sends the burst, times the answer, then closes the input and
 * expects exit code 0.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/lsp_client.h"
#include "support/paths.h"
#include "utils/uri.h"

namespace qmk::test {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

std::string doc_uri(const std::string& name) { return *path_to_uri((fixtures_dir() / "documents" / name).string()); }

void change(LspProcess& server, const std::string& uri, int version, const std::string& text) {
  server.notify("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", version}}},
                                           {"contentChanges", json::array({{{"text", text}}})}});
}

// A burst of edits waits out its pause on a timer: a request sent right after
// it is answered long before 400 pauses of 80 ms on four workers (8 s) could end.
TEST(E2eEditPause, ABurstOfChangesDoesNotHoldUpRequests) {
  struct Case {
    const char* name;
    int documents;
  };
  const Case cases[] = {{"one document", 1}, {"many documents", 400}};
  for (const auto& c : cases) {
    LspProcess server({}, fixtures_dir() / "documents");
    ASSERT_TRUE(server.initialize()) << c.name;
    const std::string target = doc_uri("pause/target.txt");
    server.notify("textDocument/didOpen",
                  {{"textDocument", {{"uri", target}, {"languageId", "hoi4"}, {"version", 1}, {"text", "a = b\n"}}}});
    // With one document i % 1 is 0, so all changes hit doc0; with 400, each change has a document
    // to itself. Versions run from 2 to 401.
    for (int i = 0; i < 400; ++i)
      change(server, doc_uri("pause/doc" + std::to_string(i % c.documents) + ".txt"), i + 2,
             "a = { b = " + std::to_string(i) + " }\n");
    const auto start = std::chrono::steady_clock::now();
    const int id = server.request("textDocument/definition",
                                  {{"textDocument", {{"uri", target}}}, {"position", {{"line", 0}, {"character", 0}}}});
    // Waiting well past the 3 s bound lets a slow answer fail on its time instead of as a missing
    // one.
    const auto answer = server.response(id, 20s);
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(answer) << c.name << ": " << server.stderr_text();
    EXPECT_FALSE(answer->contains("error")) << c.name << ": " << *answer;
    EXPECT_LT(took, 3s) << c.name;
    server.close_input();
    EXPECT_EQ(server.wait_exit(20s), 0) << c.name << ": the server ends with changes still paused or running";
  }
}

}  // namespace
}  // namespace qmk::test
