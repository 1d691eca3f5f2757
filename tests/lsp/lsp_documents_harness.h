#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/backend.h"
#include "lsp/client.h"
#include "protocol/json.h"
#include "lsp/run_time.h"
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

// Delays that end only when the test opens the gate (or the token stops them).
class GateSleeper final : public Sleeper {
 public:
  bool sleep_for(std::chrono::nanoseconds, std::stop_token stop) override {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    const bool opened = changed_.wait(lock, stop, [this] { return open_; });
    --waiting_;
    changed_.notify_all();
    return opened && !stop.stop_requested();
  }
  void open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // Waits until `n` delays are running.
  bool wait_for_sleepers(int n, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [&] { return waiting_ == n; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any changed_;
  int waiting_ = 0;
  bool open_ = false;
};

// Delays that pass at once.
class InstantSleeper final : public Sleeper {
 public:
  bool sleep_for(std::chrono::nanoseconds, std::stop_token stop) override { return !stop.stop_requested(); }
};

// A Backend whose client writes into a CaptureSink, past the handshake.
struct BackendHarness {
  BackendHarness()
      : writer(sink),
        channel(std::make_shared<ClientChannel>(writer)),
        run_time(std::make_shared<RunTime>()),
        backend(Client(channel), run_time, 2) {
    channel->mark_initialized();
    run_time->sleeper = std::make_shared<InstantSleeper>();
  }

  CaptureSink sink;
  FrameWriter writer;
  std::shared_ptr<ClientChannel> channel;
  std::shared_ptr<RunTime> run_time;
  Backend backend;
};

}  // namespace qmk::test
