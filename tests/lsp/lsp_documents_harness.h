#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lsp/backend.h"
#include "lsp/client.h"
#include "protocol/json.h"
#include "lsp/run_time.h"
#include "lsp/timer.h"
#include "lsp/transport.h"

namespace qmk::test {

// Collects the frames the server writes.
class CaptureSink final : public ByteSink {
 public:
  bool write(std::string_view bytes) override {
    std::lock_guard lock(mutex_);
    out_.append(bytes);
    return true;
  }
  // The messages written so far.
  std::vector<Json> messages() {
    std::lock_guard lock(mutex_);
    std::vector<Json> out;
    std::size_t at = 0;
    while ((at = out_.find("\r\n\r\n", at)) != std::string::npos) {
      const auto header = out_.rfind("Content-Length: ", at);
      const std::size_t length = std::stoul(out_.substr(header + 16, at - header - 16));
      if (out_.size() - (at + 4) < length) break;  // a frame still being written in pieces
      out.push_back(Json::parse(out_.substr(at + 4, length)));
      at += 4 + length;
    }
    return out;
  }
  // The params of every message with this method.
  std::vector<Json> params_of(std::string_view method) {
    std::vector<Json> out;
    for (auto& m : messages())
      if (m.value("method", "") == method) out.push_back(m["params"]);
    return out;
  }

 private:
  std::mutex mutex_;
  std::string out_;
};

// Delays that end only when the test opens the gate; a stopped one is
// released at once and never runs.
class GateTimer final : public Timer {
 public:
  void call_after(std::chrono::nanoseconds, std::stop_token stop, Action action) override {
    auto entry = std::make_unique<Entry>();
    Entry* raw = entry.get();
    raw->action = std::move(action);
    raw->on_stop.emplace(stop, std::function<void()>([this, raw] {
                           Action dropped;
                           std::lock_guard lock(mutex_);
                           dropped.swap(raw->action);
                         }));
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
  }
  // Actions waiting for the gate.
  std::size_t waiting() {
    std::lock_guard lock(mutex_);
    std::size_t n = 0;
    for (const auto& e : entries_) n += e->action ? 1 : 0;
    return n;
  }
  // Runs the waiting actions on this thread.
  void open() {
    std::vector<Action> due;
    {
      std::lock_guard lock(mutex_);
      for (auto& e : entries_)
        if (e->action) due.push_back(std::exchange(e->action, nullptr));
    }
    for (auto& action : due) action();
  }

 private:
  struct Entry {
    Action action;
    std::optional<std::stop_callback<std::function<void()>>> on_stop;
  };
  std::mutex mutex_;
  std::vector<std::unique_ptr<Entry>> entries_;
};

// A Backend whose client writes into a CaptureSink, past the handshake.
struct BackendHarness {
  BackendHarness()
      : writer(sink),
        channel(std::make_shared<ClientChannel>(writer)),
        run_time(std::make_shared<RunTime>()),
        backend(Client(channel), run_time, 2) {
    channel->mark_initialized();
    run_time->timer = std::make_shared<ImmediateTimer>();
  }

  CaptureSink sink;
  FrameWriter writer;
  std::shared_ptr<ClientChannel> channel;
  std::shared_ptr<RunTime> run_time;
  Backend backend;
};

}  // namespace qmk::test
