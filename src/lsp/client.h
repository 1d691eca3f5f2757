#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "protocol/json.h"
#include "lsp/jsonrpc.h"
#include "lsp/oneshot.h"
#include "protocol/protocol_types.h"

namespace qmk {

class FrameWriter;

// The connection's outgoing side, shared by every copy of `Client`.
class ClientChannel {
 public:
  explicit ClientChannel(FrameWriter& writer) : writer_(writer) {}

  // Notifications are suppressed until the handshake answer has been written.
  void mark_initialized() { initialized_.store(true, std::memory_order_release); }
  bool initialized() const { return initialized_.load(std::memory_order_acquire); }

  void notify(std::string_view method, const Json& params);
  // `params_json` is the JSON text of the parameters.
  void notify_text(std::string_view method, std::string_view params_json);
  // The parameters written in pieces by `params`, run twice: once to measure
  // them, once to send them, so large parameters are never held whole. Both
  // runs must write the same text.
  void notify_pieces(std::string_view method, const std::function<bool(const JsonPieceSink&)>& params);
  HandlerResult request(std::string_view method, const Json& params, std::stop_token stop);
  // An answer from the client to one of our requests.
  void resolve(const Json& id, HandlerResult result);
  // Input has ended: every waiting request fails.
  void close();
  void write_response(const Json& id, const HandlerResult& result);

 private:
  FrameWriter& writer_;
  std::atomic<bool> initialized_{false};
  std::mutex mutex_;
  bool closed_ = false;
  std::int64_t next_id_ = 0;
  std::unordered_map<std::int64_t, OneShotSender<HandlerResult>> pending_;
};

// Handle for notifications and requests to the editor; cheap to copy.
class Client {
 public:
  explicit Client(std::shared_ptr<ClientChannel> channel) : channel_(std::move(channel)) {}

  void send_notification(std::string_view method, const Json& params) const;
  // `params_json` is the JSON text of the parameters.
  void send_notification_text(std::string_view method, std::string_view params_json) const;
  void log_message(MessageType type, std::string_view message) const;
  void show_message(MessageType type, std::string_view message) const;
  void publish_diagnostics(const PublishDiagnosticsParams& params) const;
  void publish_diagnostics(std::string_view uri, std::span<const Diagnostic> diagnostics,
                           std::optional<std::int32_t> version = std::nullopt) const;
  // Sends a request and waits for the client's answer (an error included).
  HandlerResult send_request(std::string_view method, const Json& params, std::stop_token stop = {}) const;
  HandlerResult register_capability(const std::vector<Registration>& registrations,
                                    std::stop_token stop = {}) const;

 private:
  std::shared_ptr<ClientChannel> channel_;
};

}  // namespace qmk
