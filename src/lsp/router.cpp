#include "lsp/router.h"

#include <exception>

#include "lsp/server_log.h"

namespace qmk {

void Router::on_request(std::string method, RequestHandler handler) {
  requests_[std::move(method)] = std::move(handler);
}

void Router::on_notification(std::string method, NotificationHandler handler) {
  notifications_[std::move(method)] = std::move(handler);
}

bool Router::has_request(std::string_view method) const { return requests_.contains(std::string(method)); }

bool Router::has_notification(std::string_view method) const {
  return notifications_.contains(std::string(method));
}

HandlerResult Router::call(const Request& request, std::stop_token stop) const {
  const auto it = requests_.find(request.method);
  if (it == requests_.end()) return ResponseError{error_code::MethodNotFound, "Method not found", std::nullopt};
  try {
    return it->second(request.params, std::move(stop));
  } catch (const Json::exception& e) {
    return ResponseError{error_code::InvalidParams, std::string("Invalid params: ") + e.what(), std::nullopt};
  } catch (const std::exception& e) {
    server_log(ServerLogLevel::Error, "handler of " + request.method + " failed: " + e.what());
    return ResponseError{error_code::InternalError, std::string("Internal error: ") + e.what(), std::nullopt};
  } catch (...) {
    server_log(ServerLogLevel::Error, "handler of " + request.method + " failed: unknown panic");
    return ResponseError{error_code::InternalError, "Internal error: unknown panic", std::nullopt};
  }
}

void Router::call(Notification& notification, std::stop_token stop) const {
  const auto it = notifications_.find(notification.method);
  if (it == notifications_.end()) {
    server_log(ServerLogLevel::Debug, "notification without handler ignored: " + notification.method);
    return;
  }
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
