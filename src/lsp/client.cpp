/*
 * Sends notifications, requests and answers to the editor as JSON-RPC messages, and pairs an
 * answer that comes back with the request waiting for it. Client shapes parameters and forwards
 * them to the shared ClientChannel, which writes through one FrameWriter. A request parks a
 * one-shot sender in pending_ under its id and blocks; resolve or close, run from another thread,
 * ends that wait. Notifications and requests need mark_initialized first, while answers do not.
 * The mutex guards pending_, next_id_ and closed_.
 */
#include "lsp/client.h"

#include "protocol/json_writer.h"
#include "lsp/server_log.h"
#include "lsp/transport.h"

namespace qmk {

void ClientChannel::notify(std::string_view method, const Json& params) {
  if (!initialized()) {
    server_log(ServerLogLevel::Debug, "notification before the handshake dropped: " + std::string(method));
    return;
  }
  writer_.write(encode_notification(method, params));
}

// The parameter text is neither parsed nor checked, so it must be one complete JSON value: method
// "m" with [1] goes out as {"jsonrpc":"2.0","method":"m","params":[1]}.
void ClientChannel::notify_text(std::string_view method, std::string_view params_json) {
  if (!initialized()) {
    server_log(ServerLogLevel::Debug, "notification before the handshake dropped: " + std::string(method));
    return;
  }
  // The parameters can be large (a long diagnostics list): written as they are, not copied into the message.
  std::string head = "{\"jsonrpc\":\"2.0\",\"method\":";
  append_json_string(head, method);
  head += ",\"params\":";
  writer_.write({head, params_json, "}"});
}

void ClientChannel::notify_pieces(std::string_view method,
                                  const std::function<bool(const JsonPieceSink&)>& params) {
  if (!initialized()) {
    server_log(ServerLogLevel::Debug, "notification before the handshake dropped: " + std::string(method));
    return;
  }
  std::string head = "{\"jsonrpc\":\"2.0\",\"method\":";
  append_json_string(head, method);
  head += ",\"params\":";
  // The extra 1 is the closing brace. With a head of 40 bytes and pieces of 10 and 20, the length
  // is 40 + 1 + 30 = 71, which must equal what the second run sends.
  std::size_t length = head.size() + 1;
  params([&length](std::string_view piece) {
    length += piece.size();
    return true;
  });
  // The chain stops at the first piece the sink refuses, so no later piece is tried after a failed
  // write.
  const bool whole = writer_.write_pieces(length, [&](const JsonPieceSink& sink) {
    return sink(head) && params(sink) && sink("}");
  });
  if (!whole) server_log(ServerLogLevel::Debug, "notification " + std::string(method) + " not written whole");
}

HandlerResult ClientChannel::request(std::string_view method, const Json& params, std::stop_token stop) {
  if (!initialized())
    return ResponseError{error_code::ServerNotInitialized, "request before the handshake", std::nullopt};
  auto [sender, receiver] = make_oneshot<HandlerResult>();
  std::int64_t id = 0;
  {
    std::lock_guard lock(mutex_);
    if (closed_) return ResponseError{error_code::InternalError, "connection closed", std::nullopt};
    id = next_id_++;
    // The sender is stored before the request is written; otherwise a quick answer could reach
    // resolve and find no entry. Checking closed_ under the same lock means a request is either
    // refused here or already in the map when close empties it.
    pending_.emplace(id, std::move(sender));
  }
  // Written after the lock is released, so a slow write does not hold up resolve or other requests
  // at the mutex.
  writer_.write(encode_request(Json(id), method, params));
  auto got = receiver.recv(stop);
  if (got.status == RecvStatus::Value) return std::move(*got.value);
  {
    std::lock_guard lock(mutex_);
    // After a cancelled wait the entry would otherwise stay until close; an answer that still
    // comes is then logged as unknown. After close the map has already been emptied and the erase
    // does nothing.
    pending_.erase(id);
  }
  if (got.status == RecvStatus::Cancelled)
    return ResponseError{error_code::InternalError, "request cancelled", std::nullopt};
  return ResponseError{error_code::InternalError, "connection closed", std::nullopt};
}

void ClientChannel::resolve(const Json& id, HandlerResult result) {
  std::optional<OneShotSender<HandlerResult>> sender;
  // Ids are handed out as the integers 0, 1, 2 and so on, so an answer whose id is the string "1"
  // matches nothing. The entry is removed together with taking its sender, so a second answer with
  // the same id is only logged.
  if (id.is_number_integer()) {
    std::lock_guard lock(mutex_);
    if (auto it = pending_.find(id.get<std::int64_t>()); it != pending_.end()) {
      sender.emplace(std::move(it->second));
      pending_.erase(it);
    }
  }
  if (!sender) {
    server_log(ServerLogLevel::Warn, "answer to an unknown request id " + dump_json(id));
    return;
  }
  sender->send(std::move(result));
}

void ClientChannel::close() {
  // Declared outside the locked block, so the senders are destroyed after the mutex is released
  // and a woken request can take it to erase its id.
  std::unordered_map<std::int64_t, OneShotSender<HandlerResult>> pending;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    pending.swap(pending_);
  }
  // Dropping the senders wakes every waiter with "closed".
}

void ClientChannel::write_response(const Json& id, const HandlerResult& result) {
  if (const auto* text = std::get_if<JsonText>(&result)) {
    // A large result goes out as it is, between its envelope's two ends.
    const auto [head, tail] = response_text_envelope(id);
    writer_.write({head, text->text, tail});
    return;
  }
  writer_.write(encode_response(id, result));
}

void Client::send_notification(std::string_view method, const Json& params) const {
  channel_->notify(method, params);
}

void Client::send_notification_text(std::string_view method, std::string_view params_json) const {
  channel_->notify_text(method, params_json);
}

void Client::log_message(MessageType type, std::string_view message) const {
  Json params = Json::object();
  params["type"] = type;
  params["message"] = message;
  channel_->notify("window/logMessage", params);
}

void Client::show_message(MessageType type, std::string_view message) const {
  Json params = Json::object();
  params["type"] = type;
  params["message"] = message;
  channel_->notify("window/showMessage", params);
}

void Client::publish_diagnostics(const PublishDiagnosticsParams& params) const {
  publish_diagnostics(params.uri, params.diagnostics, params.version);
}

void Client::publish_diagnostics(std::string_view uri, std::span<const Diagnostic> diagnostics,
                                 std::optional<std::int32_t> version) const {
  // A long list goes out in pieces, never as one JSON text.
  channel_->notify_pieces("textDocument/publishDiagnostics", [&](const JsonPieceSink& sink) {
    // Runs twice, for the length and for the sending, so the diagnostics must not change until the
    // call returns.
    return write_publish_diagnostics_json(uri, diagnostics, version, sink);
  });
}

HandlerResult Client::send_request(std::string_view method, const Json& params, std::stop_token stop) const {
  return channel_->request(method, params, std::move(stop));
}

HandlerResult Client::register_capability(const std::vector<Registration>& registrations,
                                          std::stop_token stop) const {
  Json params = Json::object();
  params["registrations"] = registrations;
  return send_request("client/registerCapability", params, std::move(stop));
}

}  // namespace qmk
