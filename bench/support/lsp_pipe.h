#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench_process.h"

namespace qmk::bench {

// The server on two pipes, spoken to as an editor would.
class LspPipe {
 public:
  LspPipe(const std::string& binary, const std::filesystem::path& cwd) {
    pid_ = qmk::bench::spawn_on_pipes(binary, cwd, in_, out_);
  }
  ~LspPipe() {
    if (in_ >= 0) ::close(in_);
    if (out_ >= 0) ::close(out_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
  }
  bool ok() const { return pid_ > 0; }

  static std::string frame(const nlohmann::json& message) {
    const std::string body = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }

  void send(const nlohmann::json& message) { send_frame(frame(message)); }

  void send_frame(const std::string& bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(in_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  // A message and the moment its last byte was read.
  struct Arrival {
    nlohmann::json message;
    std::chrono::steady_clock::time_point at;
  };

  // The next message within the limit.
  std::optional<Arrival> next(std::chrono::milliseconds limit) {
    auto raw = next_body(limit);
    if (!raw) return std::nullopt;
    return Arrival{nlohmann::json::parse(raw->first, nullptr, false), raw->second};
  }

  // The body of the next message, unparsed, and the moment its last byte was read.
  std::optional<std::pair<std::string, std::chrono::steady_clock::time_point>> next_body(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      if (auto body = take()) return std::make_pair(std::move(*body), std::chrono::steady_clock::now());
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) return std::nullopt;
      pollfd p{out_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      char chunk[1 << 16];
      const ssize_t n = ::read(out_, chunk, sizeof chunk);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // The first message with this method (an answer when `method` is empty).
  std::optional<Arrival> wait_for(const std::string& method, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      auto m = next(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()));
      if (!m) return std::nullopt;
      if (m->message.value("method", "") == method || (method.empty() && m->message.contains("id"))) return m;
    }
    return std::nullopt;
  }

 private:
  // The body of the next whole frame in the buffer.
  std::optional<std::string> take() {
    const auto end = buffer_.find("\r\n\r\n");
    if (end == std::string::npos) return std::nullopt;
    const auto at = buffer_.find("Content-Length: ");
    if (at == std::string::npos || at > end) return std::nullopt;
    const std::size_t length = std::stoul(buffer_.substr(at + 16, end - at - 16));
    if (buffer_.size() < end + 4 + length) return std::nullopt;
    std::string body = buffer_.substr(end + 4, length);
    buffer_.erase(0, end + 4 + length);
    return body;
  }

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string buffer_;
};

// Initializes `server` with the workspace `root_uri` over the game folder
// `game`, then waits until the start-up is done (the colour codes go out once
// the scan and the derived tables are); false, with a line on standard
// error, when it is not.
inline bool start_over_game(LspPipe& server, const std::string& root_uri, const std::filesystem::path& game) {
  server.send({{"jsonrpc", "2.0"},
               {"id", 1},
               {"method", "initialize"},
               {"params", {{"rootUri", root_uri}, {"initializationOptions", {{"gamePath", game.string()}}}}}});
  if (!server.wait_for("", std::chrono::seconds(60))) {
    std::fprintf(stderr, "no initialize answer\n");
    return false;
  }
  server.send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", nlohmann::json::object()}});
  if (!server.wait_for("hoi4/colorCodes", std::chrono::seconds(300))) {
    std::fprintf(stderr, "the start-up did not complete\n");
    return false;
  }
  return true;
}

// The value at fraction `p` of the samples (nearest rank).
double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

}  // namespace qmk::bench
