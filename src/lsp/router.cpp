/*
 * Maps method names to handlers and turns what a handler throws into an error answer or a log
 * line. A plain request runs in one go through call, while a two-step one is split by take, which
 * runs the first step at once and returns the second as a run for later. call and take lean on
 * each other, so either accepts both kinds. The tables have no lock, so registration must not
 * overlap with calls on other threads.
 */
#include "lsp/router.h"

#include <algorithm>
#include <exception>

#include "lsp/server_log.h"

namespace qmk {

void Router::on_request(std::string method, RequestHandler handler) {
  requests_[std::move(method)] = std::move(handler);
}

void Router::on_notification(std::string method, NotificationHandler handler) {
  notifications_[std::move(method)] = std::move(handler);
}

// Registering a method again replaces its handler and its index mark, hence the erase. The name is
// moved from last, after the set has used it.
void Router::on_taking_request(std::string method, TakingRequestHandler handler, bool reads_index) {
  if (reads_index) index_readers_.insert(method);
  else index_readers_.erase(method);
  taking_requests_[std::move(method)] = std::move(handler);
}

bool Router::has_request(std::string_view method) const {
  return requests_.contains(std::string(method)) || taking_requests_.contains(std::string(method));
}

bool Router::takes(std::string_view method) const { return taking_requests_.contains(std::string(method)); }

bool Router::reads_index(std::string_view method) const { return index_readers_.contains(std::string(method)); }

bool Router::has_notification(std::string_view method) const {
  return notifications_.contains(std::string(method));
}

namespace {

// Runs one step of a request handler; a failure becomes an error answer.
template <class Step>
HandlerResult guarded(const std::string& method, Step&& step) {
  // Json::exception derives from std::exception, so its clause has to come first, or bad
  // parameters would be answered as internal errors.
  try {
    return step();
  } catch (const Json::exception& e) {
    return ResponseError{error_code::InvalidParams, std::string("Invalid params: ") + e.what(), std::nullopt};
  } catch (const std::exception& e) {
    server_log(ServerLogLevel::Error, "handler of " + method + " failed: " + e.what());
    return ResponseError{error_code::InternalError, std::string("Internal error: ") + e.what(), std::nullopt};
  } catch (...) {
    server_log(ServerLogLevel::Error, "handler of " + method + " failed: unknown panic");
    return ResponseError{error_code::InternalError, "Internal error: unknown panic", std::nullopt};
  }
}

}  // namespace

HandlerResult Router::call(const Request& request, std::stop_token stop) const {
  if (taking_requests_.contains(request.method)) {
    // The two steps own their parameters; the caller keeps its request.
    Request own{request.id, request.method, copy_json(request.params)};
    // Runs both steps at once on this thread. A two-step handler goes before a plain one of the
    // same name.
    return take(own)(std::move(stop));
  }
  const auto it = requests_.find(request.method);
  if (it == requests_.end()) return ResponseError{error_code::MethodNotFound, "Method not found", std::nullopt};
  return guarded(request.method, [&] { return it->second(request.params, std::move(stop)); });
}

RequestRun Router::take(Request& request) const {
  const auto it = taking_requests_.find(request.method);
  // The run calls back into this router, which must outlive it. That call cannot return here in a
  // loop, because call uses take only for methods in taking_requests_.
  if (it == taking_requests_.end())
    return [this, request = Request{request.id, request.method, std::move(request.params)}](std::stop_token stop) {
      return call(request, std::move(stop));
    };
  RequestRun run;
  // The null is a placeholder, discarded once `run` is set. If the step throws, `run` stays empty
  // and `failed` holds the error; if it returns an empty run, the answer is null.
  HandlerResult failed = guarded(request.method, [&]() -> HandlerResult {
    run = it->second(request.params);
    return Json(nullptr);
  });
  if (!run) return [failed = std::move(failed)](std::stop_token) { return failed; };
  return [method = request.method, run = std::move(run)](std::stop_token stop) {
    return guarded(method, [&] { return run(std::move(stop)); });
  };
}

namespace {

template <class Map>
std::vector<std::string> sorted_keys(const Map& map) {
  std::vector<std::string> out;
  for (const auto& entry : map) out.push_back(entry.first);
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::vector<std::string> Router::request_methods() const {
  std::vector<std::string> out = sorted_keys(requests_);
  // A method may stand in both tables, and unique removes only neighbours: a, c and b, c join to
  // a, c, b, c, then sort to a, b, c, c and end as a, b, c.
  for (std::string& method : sorted_keys(taking_requests_)) out.push_back(std::move(method));
  std::sort(out.begin(), out.end());
  out.erase(std::unique(out.begin(), out.end()), out.end());
  return out;
}

std::vector<std::string> Router::notification_methods() const { return sorted_keys(notifications_); }

void Router::call(Notification& notification, std::stop_token stop) const {
  const auto it = notifications_.find(notification.method);
  if (it == notifications_.end()) {
    server_log(ServerLogLevel::Debug, "notification without handler ignored: " + notification.method);
    return;
  }
  // A notification has no answer to carry an error, so the log is the only trace of a failure.
  try {
    it->second(notification.params, std::move(stop));
  } catch (const Json::exception& e) {
    server_log(ServerLogLevel::Warn, "notification " + notification.method + " dropped: invalid params: " + e.what());
  } catch (const std::exception& e) {
    server_log(ServerLogLevel::Error, "handler of " + notification.method + " failed: " + e.what());
  } catch (...) {
    server_log(ServerLogLevel::Error, "handler of " + notification.method + " failed: unknown panic");
  }
}

}  // namespace qmk
