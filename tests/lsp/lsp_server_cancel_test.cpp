/*
 * Runs a language server over a real pipe and checks how requests are cancelled and how serving
 * ends. The test writes framed messages into the pipe, a thread serves them, and answers are
 * looked up by id in a capturing sink. Handlers that block do so on latches with a time limit, so
 * a server that fails to stop them gives a failed check and not a hung test. Handlers are
 * registered before serving starts.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "lsp/jsonrpc.h"
#include "lsp/router.h"
#include "lsp/server.h"
#include "lsp/transport.h"
#include "lsp_documents_harness.h"

namespace qmk::test {
namespace {

using namespace std::chrono_literals;

Json request(int id, const std::string& method) {
  return Json{{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", Json::object()}};
}

// Carries no id, which in JSON-RPC means that no answer is due; tests must watch the effect on
// other requests instead.
Json notification(const std::string& method, Json params = Json::object()) {
  return Json{{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

// A flag that a handler waits on, with a time limit so a fault fails the test.
class Latch {
 public:
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Returns true once opened, also when that happened before the call, and false on a stop or
  // after 10 s. The wait that takes a stop token exists on condition_variable_any, not on the
  // plain one.
  bool wait(std::stop_token stop = {}) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, stop, 10s, [&] { return open_; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  bool open_ = false;
};

// A server over a pipe, answering into a capture.
class ServedPipe {
 public:
  ServedPipe() {
    EXPECT_EQ(::pipe(fds_), 0);
    source_ = std::make_unique<FdSource>(fds_[0]);
    server = std::make_unique<LanguageServer>(*source_, sink);
    // Registered here because start() sends this request first in each test.
    server->router().on_request("initialize", [](const Json&, std::stop_token) -> HandlerResult { return Json::object(); });
  }
  ~ServedPipe() {
    // Closing the write end gives the server its end of input, without which the join below could
    // wait forever. The read end is closed last, when no thread reads from it.
    close_input();
    if (thread_.joinable()) thread_.join();
    ::close(fds_[0]);
  }
  void start() {
    thread_ = std::thread([this] { status = server->serve(); });
    // Takes id 1, so the tests number their own requests from 2.
    send(request(1, "initialize"));
  }
  void send(const Json& message) {
    const std::string body = message.dump();
    // The header counts bytes of the body, which is what size() gives even for text outside ASCII,
    // and a blank line ends it.
    const std::string bytes = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void close_input() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    // Marks the end as closed, so that the destructor can call this again after a test already
    // has.
    fds_[1] = -1;
  }
  void join() { thread_.join(); }
  // The answer with this id, waited for up to 10 s.
  std::optional<Json> answer(int id) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      // Looks through the messages afresh on each round. One with a method is a request from the
      // server, whose id may equal one of ours, so it does not count as an answer.
      for (const Json& m : sink.messages())
        if (m.contains("id") && m["id"] == id && !m.contains("method")) return m;
      std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
  }

  CaptureSink sink;
  std::unique_ptr<LanguageServer> server;
  // Starts at a value that neither expected exit status (0 or 1) has, so a serve() that did not
  // return cannot pass.
  std::atomic<int> status{-1};

 private:
  int fds_[2] = {-1, -1};
  std::unique_ptr<FdSource> source_;
  std::thread thread_;
};

TEST(LspServerCancel, CancelRequestStopsTheRunningRequest) {
  ServedPipe s;
  // Runs until its token is stopped (or 10 s pass).
  s.server->router().on_request("slow", [](const Json&, std::stop_token stop) -> HandlerResult {
    // Nothing opens this latch, so the wait ends by the token or by the time limit.
    Latch never;
    never.wait(stop);
    return Json(stop.stop_requested() ? "stopped" : "timed out");
  });
  s.server->router().on_request("quick", [](const Json&, std::stop_token) -> HandlerResult { return Json("done"); });
  s.start();

  s.send(request(2, "slow"));
  s.send(request(3, "quick"));
  // The later request is answered while the slow one still runs, so a running handler must not
  // hold up the queue.
  ASSERT_TRUE(s.answer(3));
  s.send(notification("$/cancelRequest", {{"id", 99}}));  // unknown: ignored
  s.send(notification("$/cancelRequest", {{"id", "2"}}));  // another id: a string
  s.send(notification("$/cancelRequest", Json::array()));
  // The three before this must leave request 2 running; the id has to agree in type as well, so
  // the string "2" is not the number 2.
  s.send(notification("$/cancelRequest", {{"id", 2}}));
  const auto cancelled = s.answer(2);
  ASSERT_TRUE(cancelled);
  // The handler does return a result, "stopped", yet the client must get the error in its place.
  EXPECT_EQ((*cancelled)["error"]["code"], error_code::RequestCancelled) << cancelled->dump();
  EXPECT_EQ((*cancelled)["error"]["message"], "Request cancelled");
  EXPECT_EQ((*s.answer(3))["result"], "done");
  s.close_input();
}

TEST(LspServerCancel, ServingEndsWithoutWaitingForStuckHandlers) {
  struct Case {
    const char* name;
    bool shutdown;
    bool exit;
    // As the protocol has it, exit gives status 0 after a shutdown request and 1 without one.
    int status;
    ServingEnd why;
  };
  const Case cases[] = {
      {"exit after shutdown", true, true, 0, ServingEnd::ExitNotification},
      {"exit alone", false, true, 1, ServingEnd::ExitNotification},
      {"end of input", false, false, 0, ServingEnd::EndOfInput},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServedPipe s;
    Latch started, released;
    std::atomic<bool> released_by_hook{false};
    // Ignores its token: stuck until the end hook lets it go. Were the hook
    // called only after the handlers are joined, the wait would time out.
    s.server->router().on_request("stuck", [&](const Json&, std::stop_token) -> HandlerResult {
      started.open();
      released_by_hook = released.wait();
      return Json(nullptr);
    });
    std::optional<std::pair<int, ServingEnd>> ended;
    s.server->set_end_hook([&](int status, ServingEnd why) {
      ended.emplace(status, why);
      released.open();
    });
    s.start();
    s.send(request(2, "stuck"));
    // Without this wait the end could come before the handler has begun, and the case would prove
    // nothing.
    ASSERT_TRUE(started.wait());
    if (c.shutdown) s.send(request(3, "shutdown"));
    // In the exit cases the pipe stays open, so the notification alone must end the serving.
    if (c.exit) s.send(notification("exit"));
    else s.close_input();
    s.join();
    // True means that the latch was opened within its 10 s, which only the hook does.
    EXPECT_TRUE(released_by_hook.load());
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->first, c.status);
    EXPECT_EQ(ended->second, c.why);
    EXPECT_EQ(s.status.load(), c.status);
  }
}

}  // namespace
}  // namespace qmk::test
