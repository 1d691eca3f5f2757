#include "lsp/server.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>

#include "lsp/document_lanes.h"
#include "lsp/server_log.h"
#include "lsp/worker_pool.h"

namespace qmk {

namespace {

enum class Phase { Uninitialized, Running, ShutDown };

ResponseError error(int code, std::string message) { return ResponseError{code, std::move(message), std::nullopt}; }

// The document a message names in params.textDocument.uri.
std::optional<std::string> document_of(const Json& params) {
  if (!params.is_object()) return std::nullopt;
  const auto doc = params.find("textDocument");
  if (doc == params.end() || !doc->is_object()) return std::nullopt;
  const auto uri = doc->find("uri");
  if (uri == doc->end() || !uri->is_string()) return std::nullopt;
  return uri->get<std::string>();
}

// The lanes of settings changes, of watched-file changes and of the start
// of the start-up: no document URI looks like them.
constexpr std::string_view kSettingsLane = "workspace/didChangeConfiguration";
constexpr std::string_view kWatchedFilesLane = "workspace/didChangeWatchedFiles";
constexpr std::string_view kInitializedLane = "initialized";

// The lane of a notification whose handling keeps the arrival order: its
// document's, the settings changes', the watched-file changes' or
// `initialized`'s one.
std::optional<std::string> ordering_key(const Notification& note) {
  if (note.method == kSettingsLane || note.method == kWatchedFilesLane || note.method == kInitializedLane)
    return note.method;
  if (!note.method.starts_with("textDocument/did")) return std::nullopt;
  return document_of(note.params);
}

// The requests that run on the rename workers.
bool is_rename(std::string_view method) {
  return method == "textDocument/prepareRename" || method == "textDocument/rename";
}

// Stop sources of the requests being handled, by id, for $/cancelRequest.
class InFlightRequests {
 public:
  std::shared_ptr<std::stop_source> begin(const Json& id) {
    auto source = std::make_shared<std::stop_source>();
    std::lock_guard lock(mutex_);
    running_[dump_json(id)] = source;
    return source;
  }

  void end(const Json& id, const std::shared_ptr<std::stop_source>& source) {
    std::lock_guard lock(mutex_);
    const auto it = running_.find(dump_json(id));
    if (it != running_.end() && it->second == source) running_.erase(it);
  }

  void cancel(const Json& params) {
    if (!params.is_object()) return;
    const auto id = params.find("id");
    if (id == params.end() || !(id->is_number_integer() || id->is_string())) return;
    std::lock_guard lock(mutex_);
    if (const auto it = running_.find(dump_json(*id)); it != running_.end()) it->second->request_stop();
  }

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<std::stop_source>> running_;
};

// The work of a request waiting for a worker. A cancel drops it at once,
// with what it holds (the texts it took, its registration as an index
// reader), instead of when a worker takes it off the queue.
class QueuedRun {
 public:
  QueuedRun(RequestRun run, std::stop_token cancel) : run_(std::move(run)), on_cancel_(std::move(cancel), Drop{this}) {}

  // Empty once dropped.
  RequestRun take() {
    std::lock_guard lock(mutex_);
    return std::exchange(run_, nullptr);
  }

 private:
  struct Drop {
    QueuedRun* self;
    void operator()() const {
      RequestRun dropped;  // released outside the lock
      std::lock_guard lock(self->mutex_);
      dropped.swap(self->run_);
    }
  };

  std::mutex mutex_;
  RequestRun run_;
  std::stop_callback<Drop> on_cancel_;
};

}  // namespace

LanguageServer::LanguageServer(ByteSource& input, ByteSink& output)
    : reader_(input), writer_(output), channel_(std::make_shared<ClientChannel>(writer_)) {}

void LanguageServer::answer(const Json& id, const HandlerResult& result) { channel_->write_response(id, result); }

int LanguageServer::serve() {
  InFlightRequests in_flight;
  WorkerPool pool(kMaxConcurrentHandlers, "qmk-lsp-");
  WorkerPool rename_pool(kMaxRenameHandlers, "qmk-rename-");
  // The requests that read the index: a notification on `pool` may wait for
  // the ones before it, so they never queue behind one.
  WorkerPool index_pool(kMaxIndexReaders, "qmk-read-");
  DocumentLanes lanes(pool);
  std::stop_source inline_stop;
  Phase phase = Phase::Uninitialized;
  int status = 0;
  ServingEnd why = ServingEnd::EndOfInput;

  for (bool serving = true; serving;) {
    FrameResult frame = reader_.next();
    Message message;
    switch (frame.status) {
      case FrameStatus::End:
        serving = false;
        continue;
      case FrameStatus::MissingLength:
        server_log(ServerLogLevel::Warn, "frame skipped: " + frame.detail);
        continue;
      case FrameStatus::TooLarge:
        server_log(ServerLogLevel::Warn, "frame skipped: " + frame.detail);
        message = oversized_message(frame.envelope, frame.detail);
        break;
      case FrameStatus::Message:
        if (!frame.detail.empty()) server_log(ServerLogLevel::Warn, frame.detail);
        message = decode_message(frame.body);
        // The message holds what it needs; a large body is not kept beside it.
        std::string().swap(frame.body);
        break;
    }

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
        why = ServingEnd::ExitNotification;
        serving = false;
        continue;
      }
      if (note->method == "$/cancelRequest") {
        in_flight.cancel(note->params);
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
      if (auto key = ordering_key(*note)) {
        lanes.submit(
            std::move(*key), [this, n = std::move(*note)](std::stop_token stop) mutable { router_.call(n, stop); }, true);
        continue;
      }
      pool.post([this, n = std::move(*note)](std::stop_token stop) mutable { router_.call(n, stop); });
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
    auto source = in_flight.begin(request.id);
    std::optional<std::string> document = document_of(request.params);
    auto finish = [this, &in_flight, source](const Json& id, const RequestRun& run, std::stop_token pool_stop) {
      const std::stop_callback relay(pool_stop, [&source] { source->request_stop(); });
      // Cancelled while it waited for a worker: the handler is not run.
      HandlerResult result = source->stop_requested() ? HandlerResult(Json(nullptr)) : run(source->get_token());
      in_flight.end(id, source);
      if (source->stop_requested() && !pool_stop.stop_requested())
        result = error(error_code::RequestCancelled, "Request cancelled");
      answer(id, result);
    };
    if (is_rename(request.method) || router_.takes(request.method)) {
      // Takes what it reads once every message before it has done its
      // ordered steps, before any later one starts; then runs on the
      // workers: a rename on its own, so no other request waits behind it,
      // another index reader on the readers' own, in the order they took.
      WorkerPool& own = is_rename(request.method)            ? rename_pool
                        : router_.reads_index(request.method) ? index_pool
                                                              : pool;
      lanes.submit_barrier(
          [this, finish, cancel = source->get_token(), r = std::move(request)]() mutable -> DocumentLanes::Run {
            auto queued = std::make_shared<QueuedRun>(router_.take(r), cancel);
            return [finish, id = r.id, queued](std::stop_token stop) { finish(id, queued->take(), stop); };
          },
          own);
      continue;
    }
    auto run = [this, finish, r = std::move(request)](std::stop_token pool_stop) {
      finish(r.id, [&](std::stop_token stop) { return router_.call(r, stop); }, pool_stop);
    };
    if (document) lanes.submit(std::move(*document), std::move(run), false);
    else pool.post(std::move(run));
  }

  channel_->close();
  inline_stop.request_stop();
  if (end_hook_) end_hook_(status, why);
  // The readers go first: a notification may wait for them.
  index_pool.shutdown();
  rename_pool.shutdown();
  pool.shutdown();
  return status;
}

}  // namespace qmk
