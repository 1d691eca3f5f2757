#include "lsp/server.h"

#include <string>
#include <variant>

#include "lsp/server_log.h"
#include "lsp/worker_pool.h"

namespace qmk {

namespace {

enum class Phase { Uninitialized, Running, ShutDown };

ResponseError error(int code, std::string message) { return ResponseError{code, std::move(message), std::nullopt}; }

}  // namespace

LanguageServer::LanguageServer(ByteSource& input, ByteSink& output)
    : reader_(input), writer_(output), channel_(std::make_shared<ClientChannel>(writer_)) {}

void LanguageServer::answer(const Json& id, const HandlerResult& result) { channel_->write_response(id, result); }

int LanguageServer::serve() {
  WorkerPool pool(kMaxConcurrentHandlers, "qmk-lsp-");
  std::stop_source inline_stop;
  Phase phase = Phase::Uninitialized;
  int status = 0;

  for (bool serving = true; serving;) {
    FrameResult frame = reader_.next();
    switch (frame.status) {
      case FrameStatus::End:
        serving = false;
        continue;
      case FrameStatus::MissingLength:
      case FrameStatus::TooLarge:
        server_log(ServerLogLevel::Warn, "frame skipped: " + frame.detail);
        continue;
      case FrameStatus::Message:
        if (!frame.detail.empty()) server_log(ServerLogLevel::Warn, frame.detail);
        break;
    }

    Message message = decode_message(frame.body);

    if (auto* bad = std::get_if<BadMessage>(&message)) {
      if (bad->id) answer(*bad->id, bad->error);
      else server_log(ServerLogLevel::Warn, "notification dropped: " + bad->error.message);
      continue;
    }

    if (auto* response = std::get_if<Response>(&message)) {
      channel_->resolve(response->id, std::move(response->result));
      continue;
    }

    if (auto* note = std::get_if<Notification>(&message)) {
      if (note->method == "exit") {
        status = phase == Phase::ShutDown ? 0 : 1;
        serving = false;
        continue;
      }
      if (phase != Phase::Running) {
        server_log(ServerLogLevel::Debug, "notification outside the session dropped: " + note->method);
        continue;
      }
      if (!router_.has_notification(note->method)) {
        server_log(ServerLogLevel::Debug, "notification without handler ignored: " + note->method);
        continue;
      }
      pool.post([this, n = std::move(*note)](std::stop_token stop) { router_.call(n, stop); });
      continue;
    }

    auto& request = std::get<Request>(message);
    if (request.method == "initialize") {
      if (phase != Phase::Uninitialized) {
        answer(request.id, error(error_code::InvalidRequest, "Invalid request: initialize was already received"));
        continue;
      }
      // Served in order: nothing else is read before the answer is out.
      HandlerResult result = router_.has_request("initialize") ? router_.call(request, inline_stop.get_token())
                                                               : HandlerResult(Json::object());
      answer(request.id, result);
      if (std::holds_alternative<Json>(result)) {
        channel_->mark_initialized();
        phase = Phase::Running;
      }
      continue;
    }
    if (phase == Phase::Uninitialized) {
      answer(request.id, error(error_code::ServerNotInitialized, "Server not initialized"));
      continue;
    }
    if (phase == Phase::ShutDown) {
      answer(request.id, error(error_code::InvalidRequest, "Invalid request: the server is shutting down"));
      continue;
    }
    if (request.method == "shutdown") {
      phase = Phase::ShutDown;
      answer(request.id, router_.has_request("shutdown") ? router_.call(request, inline_stop.get_token())
                                                         : HandlerResult(Json(nullptr)));
      continue;
    }
    if (!router_.has_request(request.method)) {
      answer(request.id, error(error_code::MethodNotFound, "Method not found"));
      continue;
    }
    pool.post([this, r = std::move(request)](std::stop_token stop) { answer(r.id, router_.call(r, stop)); });
  }

  channel_->close();
  inline_stop.request_stop();
  pool.shutdown();
  return status;
}

}  // namespace qmk
