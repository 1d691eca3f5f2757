// Requests through the real executable over the reference game (as game and
// workspace, after the start-up scan), each timed from its last byte sent to
// the last byte of its answer read: completion in the largest national focus
// and events files (the first request, then every 211th byte), semantic
// tokens of the largest national focus file, workspace symbols, a hover and
// workspace symbols each right after a change of another document (the
// request writes that change to the index first), and a hover behind a
// 13 MB change of another document.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/lsp_pipe.h"
#include "support/reference_index.h"
#include "utils/file_text.h"
#include "utils/uri.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;
using qmk::bench::LspPipe;

fs::path server_path() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quillmark"; }

class Session {
 public:
  explicit Session(const fs::path& game) : server_(server_path().string(), game) {}
  bool start(const fs::path& game) {
    if (!server_.ok()) return false;
    server_.send({{"jsonrpc", "2.0"},
                  {"id", next_id_++},
                  {"method", "initialize"},
                  {"params",
                   {{"rootUri", *qmk::path_to_uri(game.string())},
                    {"initializationOptions", {{"gamePath", game.string()}}}}}});
    if (!server_.wait_for("", std::chrono::seconds(60))) return false;
    server_.send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
    return server_.wait_for("hoi4/colorCodes", std::chrono::seconds(300)).has_value();
  }
  // Opens a document of this text and waits for its diagnostics.
  void open_text(const std::string& uri, const std::string& text) {
    server_.send({{"jsonrpc", "2.0"},
                  {"method", "textDocument/didOpen"},
                  {"params", {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}}}});
    diagnostics_of(uri, std::chrono::seconds(60));
  }
  // Opens a file and waits for its diagnostics; its URI and text.
  std::pair<std::string, std::string> open(const fs::path& file) {
    const std::string uri = *qmk::path_to_uri(file.string());
    std::string text = qmk::read_utf8_file(file).value_or("");
    server_.send({{"jsonrpc", "2.0"},
                  {"method", "textDocument/didOpen"},
                  {"params", {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}}}});
    server_.wait_for("textDocument/publishDiagnostics", std::chrono::seconds(60));
    return {uri, std::move(text)};
  }
  void change(const std::string& uri, int version, const std::string& text) {
    server_.send({{"jsonrpc", "2.0"},
                  {"method", "textDocument/didChange"},
                  {"params",
                   {{"textDocument", {{"uri", uri}, {"version", version}}},
                    {"contentChanges", json::array({{{"text", text}}})}}}});
  }
  // Waits for the diagnostics of `uri`, so the next step starts on a quiet server.
  bool diagnostics_of(const std::string& uri, std::chrono::seconds limit) {
    const std::string needle = "\"uri\":" + json(uri).dump();
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
      auto m = server_.next_body(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
      if (!m) return false;
      if (m->first.find("textDocument/publishDiagnostics") != std::string::npos && m->first.find(needle) != std::string::npos)
        return true;
    }
    return false;
  }
  // Milliseconds from the request's last byte to the answer's, and the answer's size; negative on failure.
  std::pair<double, std::size_t> request(const char* method, json params) {
    const int id = next_id_++;
    const std::string frame = LspPipe::frame({{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", std::move(params)}});
    const auto start = Clock::now();
    server_.send_frame(frame);
    // Answers end with their id; the large ones are not parsed.
    const std::string tail = ",\"id\":" + std::to_string(id) + "}";
    for (;;) {
      auto m = server_.next_body(std::chrono::seconds(60));
      if (!m) return {-1, 0};
      if (!m->first.starts_with("{\"jsonrpc\":\"2.0\",\"method\"") && m->first.ends_with(tail))
        return {std::chrono::duration<double, std::milli>(m->second - start).count(), m->first.size()};
    }
  }

 private:
  LspPipe server_;
  int next_id_ = 1;
};

void print(const char* what, std::vector<double> ms, std::size_t bytes) {
  if (ms.empty()) return;
  std::printf("%-44s %4zu requests  p50 %8.2f ms  p99 %8.2f ms  max %8.2f ms  answer %9zu B\n", what, ms.size(),
              qmk::bench::percentile(ms, 0.50), qmk::bench::percentile(ms, 0.99), *std::max_element(ms.begin(), ms.end()),
              bytes);
}

}  // namespace

int main() {
  ::signal(SIGPIPE, SIG_IGN);
  std::error_code ec;
  const fs::path game = fs::canonical(fs::path(QMK_REFERENCE_DIR) / "game", ec);
  if (ec) {
    std::puts("skipped: the reference game is not there");
    return 0;
  }
  Session session(game);
  if (!session.start(game)) {
    std::fprintf(stderr, "the server did not start\n");
    return 1;
  }

  bool first = true;
  for (const fs::path& file : {qmk::bench::largest_txt_below(game / "common/national_focus"), qmk::bench::largest_txt_below(game / "events")}) {
    const auto [uri, text] = session.open(file);
    std::vector<double> ms;
    std::size_t bytes = 0;
    for (const qmk::Position& p : qmk::bench::sample_positions(text, 211)) {
      const auto [took, size] = session.request(
          "textDocument/completion",
          {{"textDocument", {{"uri", uri}}}, {"position", {{"line", p.line}, {"character", p.character}}}});
      if (took < 0) break;
      if (first) {
        std::printf("%-44s first request %.2f ms, answer %zu B\n", "completion", took, size);
        first = false;
        continue;
      }
      ms.push_back(took);
      bytes = std::max(bytes, size);
    }
    print(("completion, " + file.filename().string()).c_str(), ms, bytes);
  }

  if (const fs::path file = qmk::bench::largest_txt_below(game / "common/national_focus"); !file.empty()) {
    const auto [uri, text] = session.open(file);
    std::vector<double> ms;
    std::size_t bytes = 0;
    for (int i = 0; i < 30; ++i) {
      const auto [took, size] = session.request("textDocument/semanticTokens/full", {{"textDocument", {{"uri", uri}}}});
      if (took < 0) break;
      ms.push_back(took);
      bytes = size;
    }
    print(("semantic tokens, " + file.filename().string()).c_str(), ms, bytes);
  }

  for (const char* query : {"ger", "eco", "GER_", ""}) {
    std::vector<double> ms;
    std::size_t bytes = 0;
    for (int i = 0; i < 20; ++i) {
      const auto [took, size] = session.request("workspace/symbol", {{"query", query}});
      if (took < 0) break;
      ms.push_back(took);
      bytes = size;
    }
    print(("workspace symbols \"" + std::string(query) + "\"").c_str(), ms, bytes);
  }

  // Right after a change of another document: the request writes the change
  // to the index before it reads it.
  const fs::path changed_file = qmk::bench::largest_txt_below(game / "common/national_focus");
  const fs::path hovered_file = qmk::bench::largest_txt_below(game / "events");
  if (!changed_file.empty() && !hovered_file.empty()) {
    const auto [changed, changed_text] = session.open(changed_file);
    const auto [hovered, hovered_text] = session.open(hovered_file);
    const std::vector<qmk::Position> at = qmk::bench::sample_positions(hovered_text, 4999);
    int version = 1;
    for (const bool hover : {true, false}) {
      std::vector<double> ms;
      std::size_t bytes = 0;
      for (std::size_t i = 0; i < 40 && !at.empty(); ++i) {
        ++version;
        session.change(changed, version, changed_text + "\n# " + std::to_string(version) + "\n");
        const qmk::Position& p = at[i % at.size()];
        const auto [took, size] =
            hover ? session.request("textDocument/hover", {{"textDocument", {{"uri", hovered}}},
                                                            {"position", {{"line", p.line}, {"character", p.character}}}})
                  : session.request("workspace/symbol", {{"query", "ger"}});
        if (took < 0) break;
        ms.push_back(took);
        bytes = std::max(bytes, size);
      }
      print(hover ? "hover right after a change of another doc" : "workspace symbols after another doc's change",
            ms, bytes);
      session.diagnostics_of(changed, std::chrono::seconds(60));
    }

    // A document of 13 MB: the focus file repeated.
    std::string huge;
    while (huge.size() < 13u << 20) huge += changed_text + "\n";
    const std::string huge_uri = *qmk::path_to_uri((game / "common/national_focus/zz_bench_huge.txt").string());
    session.open_text(huge_uri, "");
    std::vector<double> ms;
    std::size_t bytes = 0;
    for (int i = 0; i < 5 && !at.empty(); ++i) {
      ++version;
      session.change(huge_uri, version, "# " + std::to_string(version) + "\n" + huge);
      const qmk::Position& p = at[static_cast<std::size_t>(i) % at.size()];
      const auto [took, size] = session.request(
          "textDocument/hover",
          {{"textDocument", {{"uri", hovered}}}, {"position", {{"line", p.line}, {"character", p.character}}}});
      if (took < 0) break;
      ms.push_back(took);
      bytes = std::max(bytes, size);
      session.diagnostics_of(huge_uri, std::chrono::seconds(300));
    }
    print("hover behind a 13 MB change of another doc", ms, bytes);
  }
  return 0;
}
