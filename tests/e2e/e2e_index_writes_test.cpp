#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/lsp_client.h"

namespace qmk::test {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

json notification(const std::string& method, const json& params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
}
json request(int id, const std::string& method, const json& params) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}
json open_message(const std::string& uri, const std::string& text) {
  return notification("textDocument/didOpen",
                      {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}});
}
json change_message(const std::string& uri, int version, const std::string& text) {
  return notification("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", version}}},
                                                 {"contentChanges", json::array({{{"text", text}}})}});
}
json cancel_message(int id) { return notification("$/cancelRequest", {{"id", id}}); }

// What the server sent, read until `done` says the wait is over or the time
// limit: the answers by id, and for each document how many diagnostic lists
// it published; the order in which they came.
struct Traffic {
  std::map<int, json> answers;
  std::map<std::string, int> published;
  std::vector<std::string> order;  // "answer <id>" or "diagnostics <uri>"
  std::vector<long> at_ms;          // of each, from the start of the wait

  // The order of arrival with the times, for a failure's message.
  std::string timeline() const {
    std::string out;
    for (std::size_t i = 0; i < order.size(); ++i) out += std::to_string(at_ms[i]) + " ms " + order[i] + "\n";
    return out;
  }

  bool answered(int id) const { return answers.contains(id); }
  // How many of `uris` published a list.
  std::size_t published_of(const std::vector<std::string>& uris) const {
    return static_cast<std::size_t>(
        std::count_if(uris.begin(), uris.end(), [&](const std::string& uri) { return published.contains(uri); }));
  }
  std::size_t position(const std::string& what) const {
    return static_cast<std::size_t>(std::find(order.begin(), order.end(), what) - order.begin());
  }
};

// Reads until the server has sent nothing for a while: the work of earlier
// messages is done.
void settle(LspProcess& server) {
  while (server.next_message(std::chrono::milliseconds(500))) {
  }
}

template <class Done>
Traffic read_until(LspProcess& server, std::chrono::seconds limit, Done&& done) {
  Traffic traffic;
  const auto start = Clock::now();
  const auto deadline = start + limit;
  const auto elapsed = [&] {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
  };
  while (!done(traffic)) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) break;
    const auto message = server.next_message(left);
    if (!message) break;
    if (message->value("method", "") == "textDocument/publishDiagnostics") {
      const std::string uri = (*message)["params"].value("uri", "");
      ++traffic.published[uri];
      traffic.order.push_back("diagnostics " + uri);
      traffic.at_ms.push_back(elapsed());
    } else if (!message->contains("method") && message->contains("id") && (*message)["id"].is_number_integer()) {
      const int id = (*message)["id"].get<int>();
      traffic.answers[id] = *message;
      traffic.order.push_back("answer " + std::to_string(id));
      traffic.at_ms.push_back(elapsed());
    }
  }
  return traffic;
}

class E2eIndexWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info->name();
    std::replace(name.begin(), name.end(), '/', '_');
    root = fs::temp_directory_path() / ("qmk_index_writes_" + std::to_string(::getpid()) + "_" + name);
    fs::remove_all(root);
    write_file(root / "common/scripted_triggers/t.txt", "wide_trig = { always = yes }\n");
  }
  void TearDown() override { fs::remove_all(root); }

  std::string uri_of(const std::string& relative) const { return file_uri(root / relative); }

  // `count` files on disk that call the trigger, each followed by `padding`
  // lines the search must read and parse.
  void write_callers(int count, int padding) const {
    std::string tail;
    for (int i = 0; i < padding; ++i) tail += "pad_" + std::to_string(i) + " = { add_political_power = 1 }\n";
    for (int i = 0; i < count; ++i)
      write_file(root / ("common/scripted_effects/caller_" + std::to_string(i) + ".txt"),
                 "caller_" + std::to_string(i) + "_eff = { if = { limit = { wide_trig = yes } } }\n" + tail);
  }

  // A server on the workspace, its start-up scan done, the trigger's file open.
  std::unique_ptr<LspProcess> start() const {
    auto server = std::make_unique<LspProcess>(std::vector<std::string>{}, root);
    EXPECT_TRUE(server->initialize(nullptr, file_uri(root))) << server->stderr_text();
    EXPECT_TRUE(initialized_and_scanned(*server));
    const std::string trigger = uri_of("common/scripted_triggers/t.txt");
    server->send(open_message(trigger, "wide_trig = { always = yes }\n"));
    settle(*server);
    return server;
  }

  // The references of the trigger from its definition.
  json references_params() const {
    json params = position_params(uri_of("common/scripted_triggers/t.txt"), 0, 3);
    params["context"] = {{"includeDeclaration", true}};
    return params;
  }

  fs::path root;
};

// More open documents than any pool has threads, all changed in one write
// behind index-reading requests that run, wait for a worker or were
// cancelled: every request is answered, every document's diagnostics are
// published, and the server answers on.
TEST_F(E2eIndexWrites, EveryDocumentOfALargeWriteBehindReadersIsChecked) {
  write_callers(3000, 200);
  // The documents are on disk as they are opened, so no open changes a name
  // (which would check every open document again).
  const auto text_of = [](int i) {
    return "open_" + std::to_string(i) + "_eff = { if = { limit = { wide_trig = yes } } }\n";
  };
  for (int i = 0; i < 2000; ++i) write_file(root / ("common/scripted_effects/open_" + std::to_string(i) + ".txt"), text_of(i));
  for (const int documents : {600, 2000}) {
    SCOPED_TRACE(documents);
    auto server = start();
    std::vector<std::string> uris;
    std::vector<json> opens;
    for (int i = 0; i < documents; ++i) {
      uris.push_back(uri_of("common/scripted_effects/open_" + std::to_string(i) + ".txt"));
      opens.push_back(open_message(uris.back(), text_of(i)));
    }
    send_at_once(*server, opens);
    const Traffic opened = read_until(*server, std::chrono::seconds(120), [&](const Traffic& t) {
      return t.published_of(uris) == uris.size();
    });
    ASSERT_EQ(opened.published_of(uris), uris.size());

    // Six searches (the first four run, the others wait for a worker), the
    // symbols, the second and sixth cancelled, then every document
    // changed, then a hover.
    std::vector<json> write;
    for (int id = 1; id <= 6; ++id) write.push_back(request(id, "textDocument/references", references_params()));
    write.push_back(request(7, "workspace/symbol", {{"query", "eff"}}));
    write.push_back(cancel_message(2));
    write.push_back(cancel_message(6));
    for (int i = 0; i < documents; ++i)
      write.push_back(change_message(uris[static_cast<std::size_t>(i)], 2, text_of(i) + "# 2\n"));
    write.push_back(request(8, "textDocument/hover", position_params(uris[0], 0, 36)));
    send_at_once(*server, write);
    const Traffic after = read_until(*server, std::chrono::seconds(120), [&](const Traffic& t) {
      for (int id = 1; id <= 8; ++id)
        if (!t.answered(id)) return false;
      return t.published_of(uris) == uris.size();
    });
    for (int id = 1; id <= 8; ++id) EXPECT_TRUE(after.answered(id)) << "request " << id;
    for (const int id : {1, 3, 4, 5}) {
      if (!after.answered(id)) continue;
      EXPECT_GE(after.answers.at(id)["result"].size(), 3000u + static_cast<std::size_t>(documents))
          << after.answers.at(id).dump().substr(0, 200);
    }
    EXPECT_EQ(after.published_of(uris), uris.size()) << "documents checked after the change";
    // And the server answers on.
    const json later = ask(*server, "textDocument/hover", position_params(uris[1], 0, 36));
    EXPECT_TRUE(later.contains("result")) << later.dump();
  }
}

// A write waits for no index reader: behind a running search, a change's
// diagnostics and a hover sent after it come before the search's answer;
// behind four running searches and a cancelled request still waiting for a
// worker, a change's diagnostics come before every search's answer.
TEST_F(E2eIndexWrites, NoWriteWaitsForAReader) {
  write_callers(2500, 500);
  const std::string hovered_text = "hovered_eff = { if = { limit = { wide_trig = yes } } }\n";
  write_file(root / "common/scripted_effects/changed.txt", "changed_eff = { }\n");
  write_file(root / "common/scripted_effects/hovered.txt", hovered_text);
  auto server = start();
  const std::string changed = uri_of("common/scripted_effects/changed.txt");
  const std::string hovered = uri_of("common/scripted_effects/hovered.txt");
  send_at_once(*server, {open_message(changed, "changed_eff = { }\n"), open_message(hovered, hovered_text)});
  settle(*server);
  const std::string diagnostics = "diagnostics " + changed;

  {
    SCOPED_TRACE("one search, then a change and a hover");
    send_at_once(*server, {request(1, "textDocument/references", references_params()),
                           change_message(changed, 2, "changed_eff = { }\n# 2\n"),
                           request(2, "textDocument/hover", position_params(hovered, 0, 36))});
    const Traffic t = read_until(*server, std::chrono::seconds(120), [&](const Traffic& t) {
      return t.answered(1) && t.answered(2) && t.published.contains(changed);
    });
    ASSERT_TRUE(t.answered(1) && t.answered(2) && t.published.contains(changed));
    EXPECT_LT(t.position("answer 2"), t.position("answer 1")) << t.timeline() << t.answers.at(1).dump().substr(0, 300);
    EXPECT_LT(t.position(diagnostics), t.position("answer 1")) << t.timeline();
    settle(*server);
  }
  {
    SCOPED_TRACE("four searches, a cancelled hover waiting for a worker, then a change");
    std::vector<json> write;
    for (int id = 10; id < 14; ++id) write.push_back(request(id, "textDocument/references", references_params()));
    write.push_back(request(14, "textDocument/hover", position_params(hovered, 0, 36)));
    write.push_back(cancel_message(14));
    write.push_back(change_message(changed, 3, "changed_eff = { }\n# 3\n"));
    send_at_once(*server, write);
    const Traffic t = read_until(*server, std::chrono::seconds(120), [&](const Traffic& t) {
      for (int id = 10; id <= 14; ++id)
        if (!t.answered(id)) return false;
      return t.published.contains(changed);
    });
    ASSERT_TRUE(t.published.contains(changed));
    for (int id = 10; id < 14; ++id)
      EXPECT_LT(t.position(diagnostics), t.position("answer " + std::to_string(id))) << t.timeline();
  }
}

// Completion offers the names of the index as the messages before it left
// it: a name a change, a save, an open, a close or a watched event adds or
// removes is offered, or gone, in the next completion.
TEST_F(E2eIndexWrites, CompletionOffersTheNamesOfTheIndexAsItIs) {
  write_file(root / "common/scripted_effects/a.txt", "r0_eff = { }\n");
  write_file(root / "common/scripted_effects/w.txt", "w0_eff = { }\n");
  const std::string a = uri_of("common/scripted_effects/a.txt");
  const std::string w = uri_of("common/scripted_effects/w.txt");
  const std::string fresh = uri_of("common/scripted_effects/fresh.txt");
  const std::string b = uri_of("common/scripted_effects/b.txt");
  struct Step {
    const char* what;
    std::vector<json> messages;
    std::vector<std::string> offered, gone;
  };
  const std::vector<Step> steps = {
      {"a change", {change_message(a, 2, "new_eff = { }\n")}, {"new_eff"}, {"r0_eff"}},
      {"a save",
       {change_message(a, 3, "saved_eff = { }\n"),
        notification("textDocument/didSave", {{"textDocument", {{"uri", a}}}, {"text", "saved_eff = { }\n"}})},
       {"saved_eff"},
       {"new_eff", "r0_eff"}},
      {"an open", {open_message(fresh, "fresh_eff = { }\n")}, {"fresh_eff"}, {}},
      {"a close", {notification("textDocument/didClose", {{"textDocument", {{"uri", a}}}})}, {"r0_eff"}, {"saved_eff"}},
      {"a watched event", {notification("workspace/didChangeWatchedFiles", {{"changes", json::array({{{"uri", w}, {"type", 2}}})}})},
       {"w1_eff"},
       {"w0_eff"}},
  };
  auto server = start();
  send_at_once(*server, {open_message(a, "r0_eff = { }\n"), open_message(b, "b_eff = {\n\t\n}\n")});
  auto labels = [&] {
    const json answer = ask(*server, "textDocument/completion", position_params(b, 1, 1));
    std::set<std::string> out;
    if (answer.contains("result") && answer["result"].is_array())
      for (const json& item : answer["result"]) out.insert(item.value("label", ""));
    return out;
  };
  ASSERT_TRUE(labels().contains("r0_eff"));
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    if (std::string(step.what) == "a watched event") write_file(root / "common/scripted_effects/w.txt", "w1_eff = { }\n");
    send_at_once(*server, step.messages);
    const std::set<std::string> offered = labels();
    for (const std::string& name : step.offered) EXPECT_TRUE(offered.contains(name)) << name;
    for (const std::string& name : step.gone) EXPECT_FALSE(offered.contains(name)) << name;
  }
}

}  // namespace
}  // namespace qmk::test
