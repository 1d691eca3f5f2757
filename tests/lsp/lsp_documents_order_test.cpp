/*
 * Drives a LanguageServer over a real pipe and checks in which order its handlers start when
 * messages arrive close together. Small handlers append strings to a shared log, the serve thread
 * reads framed messages that the test writes, and the test waits for an expected number of entries
 * before it compares their positions. Handlers are registered before the thread starts, so no
 * message can come in ahead of its handler. Sleeps and gates inside the handlers hold open the
 * moments in which a wrong order would show. The pipe is closed and the thread joined before the
 * log is read for the comparison.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "lsp/jsonrpc.h"
#include "lsp/router.h"
#include "lsp/server.h"
#include "lsp/transport.h"

namespace qmk::test {
namespace {

using namespace std::chrono_literals;

// The length counts the bytes of the dumped body, so it is taken from the same string that is
// appended. A body of {} gives "Content-Length: 2", an empty line, then the two bytes.
std::string frame(const Json& message) {
  const std::string body = message.dump();
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// The message has no id, which makes it a JSON-RPC notification. The tag is carried in the params
// so that handlers can log which of several messages for one document they got.
Json note(const std::string& method, const std::string& uri, int tag) {
  return Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", {{"textDocument", {{"uri", uri}}}, {"tag", tag}}}};
}

// Shared by the handlers, which run on the server's threads, and the test thread, so events_ is
// touched only with mutex_ held.
class EventLog {
 public:
  void add(std::string e) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(e));
    changed_.notify_all();
  }
  // Also passes when the log already holds more than n entries. The condition is tested before
  // sleeping, so an entry added before the call is not missed; after 10 seconds without enough
  // entries the result is false.
  bool wait_for(std::size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return events_.size() >= n; });
  }
  std::vector<std::string> events() {
    // Returns a copy made under the lock, so the caller can keep iterators into it while handlers
    // still append to the log.
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Waits until every one of `wanted` is in the log; false at the limit.
  bool wait_for_events(const std::vector<std::string>& wanted) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] {
      // Order and repeats in wanted do not matter: one entry in the log satisfies a string listed
      // twice, and an empty list is satisfied at once.
      return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& e) {
        return std::find(events_.begin(), events_.end(), e) != events_.end();
      });
    });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

// Serves frames written into a pipe, so input ends only when the test says so.
struct PipeServer {
  // The source must exist before the server is built on it. The sink is declared ahead of the
  // other members, so it is already constructed here.
  PipeServer() {
    EXPECT_EQ(::pipe(fds), 0);
    source = std::make_unique<FdSource>(fds[0]);
    server = std::make_unique<LanguageServer>(*source, sink);
  }
  // Closing the write end gives the reader its end of input, so it has to come before the join,
  // which would otherwise wait for a serve() that still expects bytes. This also covers a test
  // that leaves early through a failed ASSERT. The read end is closed last because the thread
  // reads from it until it ends.
  ~PipeServer() {
    if (fds[1] >= 0) ::close(fds[1]);
    if (thread.joinable()) thread.join();
    ::close(fds[0]);
  }
  // The initialize request goes out first, under id 1; the tests number their own requests from 10
  // up.
  void start() {
    thread = std::thread([this] { server->serve(); });
    send(Json{{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", Json::object()}});
  }
  // The whole frame must go out in one write, and a short write counts as a failure. The ASSERT
  // leaves only this function, so the calling test runs on after it. Only the test thread writes,
  // which keeps frames whole and in call order.
  void send(const Json& message) {
    const std::string bytes = frame(message);
    ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Needs a started thread, since joining one that is not joinable throws. Setting the descriptor
  // to -1 keeps the destructor from closing the same number a second time.
  void finish() {
    ::close(fds[1]);
    fds[1] = -1;
    thread.join();
  }

  // Answers are dropped: the tests judge by the log that the handlers write, not by the responses.
  class NullSink final : public ByteSink {
   public:
    bool write(std::string_view) override { return true; }
  } sink;
  // Both stay -1 if pipe() fails, so the destructor does not close a write end that was never
  // opened.
  int fds[2] = {-1, -1};
  std::unique_ptr<FdSource> source;
  // Members are destroyed in reverse order, so the server goes before the source and the sink it
  // was built from.
  std::unique_ptr<LanguageServer> server;
  std::thread thread;
};

TEST(LspDocumentsOrder, NotificationsOfOneDocumentStartInArrivalOrder) {
  PipeServer s;
  EventLog log;
  auto record = [&](const char* what) {
    // The label is captured by value because the returned handler outlives the call to record,
    // while the log is shared by reference.
    return [&log, what](const Json& params, std::stop_token) {
      const std::string uri = params["textDocument"]["uri"];
      const std::string tag = std::to_string(params["tag"].get<int>());
      log.add(std::string(what) + " " + uri + " " + tag);
      if (params["tag"] == 1) {
        // The first notification is slow before it lets the next one start.
        std::this_thread::sleep_for(50ms);
        log.add("ordered " + uri + " " + tag);
        // Ends the ordered part of this handler, so the next notification of the same document may
        // start while this one still runs. The "ordered" entry is logged before it; logged after,
        // it would race with the first entry of the next handler.
        release_notification_order();
        std::this_thread::sleep_for(50ms);
      }
    };
  };
  s.server->router().on_request("initialize", [](const Json&, std::stop_token) -> HandlerResult { return Json::object(); });
  s.server->router().on_notification("textDocument/didOpen", record("open"));
  s.server->router().on_notification("textDocument/didChange", record("change"));
  s.server->router().on_notification("textDocument/didClose", record("close"));
  s.start();

  s.send(note("textDocument/didOpen", "a", 1));
  s.send(note("textDocument/didChange", "a", 2));
  s.send(note("textDocument/didChange", "b", 3));
  s.send(note("textDocument/didChange", "a", 4));
  s.send(note("textDocument/didClose", "a", 5));
  // Five notifications log one entry each when they start, and the one tagged 1 adds its "ordered"
  // entry, which makes 6.
  ASSERT_TRUE(log.wait_for(6));
  s.finish();

  const auto events = log.events();
  // A missing entry gets the index events.size(), so it fails on the left of a less-than but would
  // pass unnoticed on the right.
  auto at = [&](const std::string& e) {
    return std::find(events.begin(), events.end(), e) - events.begin();
  };
  EXPECT_LT(at("ordered a 1"), at("change a 2")) << "a change waits for the open's ordered steps";
  EXPECT_LT(at("change a 2"), at("change a 4"));
  EXPECT_LT(at("change a 4"), at("close a 5"));
  EXPECT_LT(at("change b 3"), at("ordered a 1")) << "another document does not wait";
  // Proves that the entry is there at all; the comparison just above would also hold if it were
  // missing.
  EXPECT_LT(at("ordered a 1"), static_cast<std::ptrdiff_t>(events.size()));
}

// Renames run on workers of their own: eight renames that do not end hold
// neither a hover nor a change of their document sent after them, while
// each rename still starts after the notifications sent before it.
TEST(LspDocumentsOrder, RenamesHoldNoOtherRequest) {
  PipeServer s;
  EventLog log;
  std::mutex gate_mutex;
  // The plain condition_variable has no wait that takes a stop token, so the _any variant is
  // needed.
  std::condition_variable_any gate_opened;
  bool open = false;
  s.server->router().on_request("initialize", [](const Json&, std::stop_token) -> HandlerResult { return Json::object(); });
  s.server->router().on_notification("textDocument/didOpen", [&log](const Json&, std::stop_token) {
    // Makes the open slow, so that a rename that did not wait for it would log first.
    std::this_thread::sleep_for(50ms);
    log.add("opened");
  });
  s.server->router().on_notification("textDocument/didChange",
                                     [&log](const Json&, std::stop_token) { log.add("changed"); });
  s.server->router().on_request("textDocument/rename", [&](const Json&, std::stop_token stop) -> HandlerResult {
    log.add("rename");
    std::unique_lock lock(gate_mutex);
    // Returns when the gate opens or when a stop is requested, so a stopped server is not left
    // with eight waiting renames.
    gate_opened.wait(lock, stop, [&] { return open; });
    log.add("renamed");
    return Json(nullptr);
  });
  s.server->router().on_request("textDocument/hover", [&log](const Json&, std::stop_token) -> HandlerResult {
    log.add("hover");
    return Json(nullptr);
  });
  s.start();

  s.send(note("textDocument/didOpen", "a", 1));
  for (int id = 10; id < 18; ++id)
    s.send(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", "textDocument/rename"},
                {"params", {{"textDocument", {{"uri", "a"}}}}}});
  s.send(Json{{"jsonrpc", "2.0"}, {"id", 20}, {"method", "textDocument/hover"}, {"params", {{"textDocument", {{"uri", "a"}}}}}});
  s.send(note("textDocument/didChange", "a", 2));
  // The gate is still closed, so these entries can only come from work that passed the renames.
  // This is an EXPECT so that a failure still reaches the lines that open the gate.
  EXPECT_TRUE(log.wait_for_events({"hover", "changed"})) << "held behind the renames";
  {
    // The flag is set under the mutex, so a rename between its test of the flag and its sleep
    // cannot miss the wake-up.
    std::lock_guard lock(gate_mutex);
    open = true;
  }
  gate_opened.notify_all();
  // One open, eight renames started, eight ended, one hover and one change make 19 entries.
  ASSERT_TRUE(log.wait_for(1 + 8 + 8 + 2));
  s.finish();

  const auto events = log.events();
  auto first = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
  EXPECT_LT(first("opened"), first("rename")) << "a rename starts after the notifications before it";
  EXPECT_LT(first("hover"), first("renamed"));
  EXPECT_LT(first("changed"), first("renamed"));
}

// A rename starts once the notifications sent before it, of every document
// and of the watched files and settings, have done their ordered steps,
// however long they wait for a worker.
TEST(LspDocumentsOrder, ARenameStartsAfterTheNotificationsOfEveryLaneSentBeforeIt) {
  for (const char* method : {"textDocument/didChange", "workspace/didChangeWatchedFiles",
                             "workspace/didChangeConfiguration"}) {
    SCOPED_TRACE(method);
    PipeServer s;
    EventLog log;
    s.server->router().on_request("initialize",
                                  [](const Json&, std::stop_token) -> HandlerResult { return Json::object(); });
    s.server->router().on_notification(method, [&log](const Json&, std::stop_token) {
      std::this_thread::sleep_for(50ms);
      log.add("changed");
    });
    s.server->router().on_request("textDocument/rename", [&log](const Json&, std::stop_token) -> HandlerResult {
      log.add("rename");
      return Json(nullptr);
    });
    // Keeps every request worker busy until the rename has come in.
    s.server->router().on_request("workspace/symbol", [](const Json&, std::stop_token) -> HandlerResult {
      std::this_thread::sleep_for(50ms);
      return Json::array();
    });
    s.start();
    for (int id = 10; id < 14; ++id)
      s.send(Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", "workspace/symbol"}, {"params", Json::object()}});
    // The notification names document b and the rename document a, so the order cannot come from
    // the two sharing a document.
    s.send(note(method, "b", 1));
    s.send(Json{{"jsonrpc", "2.0"}, {"id", 20}, {"method", "textDocument/rename"},
                {"params", {{"textDocument", {{"uri", "a"}}}}}});
    ASSERT_TRUE(log.wait_for(2));
    s.finish();
    // Comparing the whole list checks the order and also that neither handler ran twice.
    EXPECT_EQ(log.events(), (std::vector<std::string>{"changed", "rename"}));
  }
}

// A rename in two steps takes what it reads after every notification sent
// before it and before any sent after it starts; its second step holds none
// of them.
TEST(LspDocumentsOrder, ARenameTakesItsStateBeforeAnyLaterNotificationStarts) {
  PipeServer s;
  EventLog log;
  std::mutex gate_mutex;
  std::condition_variable_any gate_opened;
  bool open = false;
  s.server->router().on_request("initialize", [](const Json&, std::stop_token) -> HandlerResult { return Json::object(); });
  s.server->router().on_notification("textDocument/didChange", [&log](const Json& params, std::stop_token) {
    const std::string uri = params["textDocument"]["uri"];
    if (uri == "b") std::this_thread::sleep_for(50ms);
    log.add("changed " + uri);
  });
  // The outer function is the first step and logs "take"; the callable it returns is the second
  // step, which blocks on the gate.
  s.server->router().on_taking_request("textDocument/rename", [&](const Json&) -> RequestRun {
    log.add("take");
    return [&](std::stop_token stop) -> HandlerResult {
      std::unique_lock lock(gate_mutex);
      gate_opened.wait(lock, stop, [&] { return open; });
      log.add("renamed");
      return Json(nullptr);
    };
  });
  s.start();
  s.send(note("textDocument/didChange", "b", 1));
  s.send(Json{{"jsonrpc", "2.0"}, {"id", 20}, {"method", "textDocument/rename"},
              {"params", {{"textDocument", {{"uri", "a"}}}}}});
  s.send(note("textDocument/didChange", "a", 2));
  s.send(note("textDocument/didChange", "c", 3));
  // The second step is still blocked here, so both later changes must have run beside it.
  EXPECT_TRUE(log.wait_for_events({"changed a", "changed c"})) << "held behind the rename";
  {
    std::lock_guard lock(gate_mutex);
    open = true;
  }
  gate_opened.notify_all();
  // Three changes, one "take" and one "renamed" make 5 entries.
  ASSERT_TRUE(log.wait_for(5));
  s.finish();

  const auto events = log.events();
  auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
  EXPECT_LT(at("changed b"), at("take"));
  EXPECT_LT(at("take"), at("changed a"));
  EXPECT_LT(at("take"), at("changed c"));
  EXPECT_LT(at("changed c"), at("renamed"));
}

// Settings changes are stored one after another in arrival order: each one
// compares the settings before and after it. Watched-file changes are
// applied so too: a later event of a file never finishes before an earlier one.
TEST(LspDocumentsOrder, SettingsAndWatchedFileChangesStartInArrivalOrder) {
  for (const char* method : {"workspace/didChangeConfiguration", "workspace/didChangeWatchedFiles"}) {
    SCOPED_TRACE(method);
    PipeServer s;
    EventLog log;
    s.server->router().on_request("initialize",
                                  [](const Json&, std::stop_token) -> HandlerResult { return Json::object(); });
    s.server->router().on_notification(method, [&log](const Json& params, std::stop_token) {
      const std::string tag = std::to_string(params["tag"].get<int>());
      log.add("change " + tag);
      if (params["tag"] == 1) {
        std::this_thread::sleep_for(50ms);
        log.add("ordered " + tag);
        release_notification_order();
        std::this_thread::sleep_for(50ms);
      }
    });
    s.start();
    // These params hold no textDocument, so the order has to follow from the method alone.
    for (int tag = 1; tag <= 3; ++tag) s.send(Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", {{"tag", tag}}}});
    // Three changes plus the "ordered" entry of the first make 4.
    ASSERT_TRUE(log.wait_for(4));
    s.finish();

    const auto events = log.events();
    auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
    EXPECT_LT(at("ordered 1"), at("change 2"));
    EXPECT_LT(at("change 2"), at("change 3"));
    EXPECT_LT(at("change 3"), static_cast<std::ptrdiff_t>(events.size()));
  }
}

}  // namespace
}  // namespace qmk::test
