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
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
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
  // Messages written at once; the ids given to the requests among them, in order.
  std::vector<int> send_all(const std::vector<json>& messages) {
    std::string bytes;
    std::vector<int> ids;
    for (json message : messages) {
      if (message.contains("method") && message.contains("id")) {
        message["id"] = next_id_++;
        ids.push_back(message["id"].get<int>());
      }
      bytes += LspPipe::frame(message);
    }
    sent_ = Clock::now();
    server_.send_frame(bytes);
    return ids;
  }
  // Milliseconds from the last send_all to each of `ids`' answers and to the
  // first diagnostics of each of `uris`; missing ones at the time limit are left out.
  std::pair<std::map<int, double>, std::map<std::string, double>> collect(const std::vector<int>& ids,
                                                                          const std::vector<std::string>& uris,
                                                                          std::chrono::seconds limit) {
    std::map<int, double> answers;
    std::map<std::string, double> diagnostics;
    std::set<int> wanted(ids.begin(), ids.end());
    std::set<std::string> wanted_uris(uris.begin(), uris.end());
    const auto deadline = Clock::now() + limit;
    while (!wanted.empty() || !wanted_uris.empty()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) break;
      auto m = server_.next_body(left);
      if (!m) break;
      const double ms = std::chrono::duration<double, std::milli>(m->second - sent_).count();
      const std::string& body = m->first;
      if (body.starts_with("{\"jsonrpc\":\"2.0\",\"method\":\"textDocument/publishDiagnostics\"")) {
        for (auto it = wanted_uris.begin(); it != wanted_uris.end(); ++it)
          if (body.find("\"uri\":" + json(*it).dump()) != std::string::npos) {
            diagnostics[*it] = ms;
            wanted_uris.erase(it);
            break;
          }
        continue;
      }
      const auto at = body.rfind(",\"id\":");
      if (at == std::string::npos || body.starts_with("{\"jsonrpc\":\"2.0\",\"method\"")) continue;
      const int id = std::atoi(body.c_str() + at + 6);
      if (wanted.erase(id)) answers[id] = ms;
    }
    return {answers, diagnostics};
  }
  // Reads until the server has been quiet for `quiet`.
  void drain(std::chrono::milliseconds quiet) {
    while (server_.next_body(quiet)) {
    }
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
  Clock::time_point sent_;
};

json notification(const char* method, json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}
json request(const char* method, json params) {
  return {{"jsonrpc", "2.0"}, {"id", 0}, {"method", method}, {"params", std::move(params)}};
}
json change_of(const std::string& uri, int version, const std::string& text) {
  return notification("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", version}}},
                                                 {"contentChanges", json::array({{{"text", text}}})}});
}
json position_of(const std::string& uri, const qmk::Position& p) {
  return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", p.line}, {"character", p.character}}}};
}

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

    // Behind a search of a name used across the game (its references read
    // every file): a hover right after a change of another document, and
    // that document's diagnostics.
    const fs::path trigger_file = game / "common/scripted_triggers/CHI_scripted_triggers.txt";
    // References answer from an open document.
    const std::string trigger_uri = session.open(trigger_file).first;
    json search = request("textDocument/references", position_of(trigger_uri, {64, 3}));
    search["params"]["context"] = {{"includeDeclaration", true}};
    {
      std::vector<double> hover_ms, diagnostics_ms, search_ms;
      for (std::size_t i = 0; i < 20 && !at.empty(); ++i) {
        ++version;
        const auto ids = session.send_all({search, change_of(changed, version, changed_text + "\n# " + std::to_string(version) + "\n"),
                                           request("textDocument/hover", position_of(hovered, at[i % at.size()]))});
        const auto [answers, diagnostics] = session.collect(ids, {changed}, std::chrono::seconds(120));
        if (answers.size() != 2 || diagnostics.size() != 1) break;
        search_ms.push_back(answers.at(ids[0]));
        hover_ms.push_back(answers.at(ids[1]));
        diagnostics_ms.push_back(diagnostics.begin()->second);
      }
      print("references of a game-wide name", search_ms, 0);
      print("hover after a change behind the references", hover_ms, 0);
      print("the change's diagnostics behind the references", diagnostics_ms, 0);
    }

    // A burst: 300 rounds of a change, a definition, a hover and the
    // references, written at once; the time until the last answer.
    {
      std::vector<json> burst;
      for (std::size_t i = 0; i < 300 && !at.empty(); ++i) {
        ++version;
        burst.push_back(change_of(changed, version, changed_text + "\n# " + std::to_string(version) + "\n"));
        burst.push_back(request("textDocument/definition", position_of(hovered, at[i % at.size()])));
        burst.push_back(request("textDocument/hover", position_of(hovered, at[(i + 1) % at.size()])));
        burst.push_back(search);
      }
      const auto ids = session.send_all(burst);
      const auto [answers, diagnostics] = session.collect(ids, {}, std::chrono::seconds(600));
      double last = 0;
      for (const auto& [id, ms] : answers) last = std::max(last, ms);
      std::printf("%-44s %4zu of %zu answered, the last after %.0f ms\n", "burst of 300 rounds", answers.size(),
                  ids.size(), last);
      session.drain(std::chrono::seconds(3));
    }

    // A storm: 3,000 notifications (changes of ten documents, with a save
    // every tenth) and 358 requests among them, written at once; the time
    // until the last answer and the last document's diagnostics.
    {
      std::vector<std::pair<std::string, std::string>> docs;
      for (const fs::path& dir : {game / "common/national_focus", game / "events"}) {
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(dir))
          if (entry.path().extension() == ".txt") files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        for (std::size_t k = 0; k < files.size() && k < 5; ++k) docs.push_back(session.open(files[k]));
      }
      std::vector<json> storm;
      std::size_t notifications = 0, requests = 0;
      const char* methods[] = {"textDocument/hover", "textDocument/definition", "textDocument/completion"};
      for (std::size_t i = 0; notifications < 3000; ++i) {
        const auto& [uri, text] = docs[i % docs.size()];
        ++version;
        const std::string changed_doc = text + "\n# " + std::to_string(version) + "\n";
        storm.push_back(change_of(uri, version, changed_doc));
        ++notifications;
        if (i % 10 == 9) {
          storm.push_back(notification("textDocument/didSave", {{"textDocument", {{"uri", uri}}}, {"text", changed_doc}}));
          ++notifications;
        }
        if (i % 7 == 0 && requests < 358) {
          const auto p = qmk::bench::sample_positions(text, 997);
          if (requests % 40 == 39) storm.push_back(request("textDocument/references", search["params"]));
          else if (requests % 20 == 19) storm.push_back(request("workspace/symbol", {{"query", "ger"}}));
          else storm.push_back(request(methods[requests % 3], position_of(uri, p[requests % p.size()])));
          ++requests;
        }
      }
      const auto ids = session.send_all(storm);
      const auto [answers, diagnostics] = session.collect(ids, {}, std::chrono::seconds(600));
      double last = 0;
      for (const auto& [id, ms] : answers) last = std::max(last, ms);
      std::printf("%-44s %4zu of %zu answered, the last after %.0f ms\n", "storm of 3,000 notifications",
                  answers.size(), ids.size(), last);
      session.drain(std::chrono::seconds(3));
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
