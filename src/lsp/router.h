#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>
#include <unordered_set>

#include "protocol/json.h"
#include "lsp/jsonrpc.h"

namespace qmk {

// Handlers read their parameters with nlohmann's accessors; a missing member
// or a wrong type is answered as "invalid params". The parameters of a
// notification and of a two-step request are their handler's own: it may
// move values out of them (a document's text, the parameters a later step
// reads) instead of copying, as a copy by the library recurses per level.
using RequestHandler = std::function<HandlerResult(const Json& params, std::stop_token stop)>;
using NotificationHandler = std::function<void(Json& params, std::stop_token stop)>;
// The work of a request once it has taken what it reads.
using RequestRun = std::function<HandlerResult(std::stop_token stop)>;
// A request in two steps: the first, quick, takes what the request reads
// while no later message has started; the second runs later on its own.
using TakingRequestHandler = std::function<RequestRun(Json& params)>;

// Method names to handlers.
class Router {
 public:
  void on_request(std::string method, RequestHandler handler);
  void on_notification(std::string method, NotificationHandler handler);
  // `reads_index`: the request reads the index, and runs where the index
  // readers run.
  void on_taking_request(std::string method, TakingRequestHandler handler, bool reads_index = false);

  bool has_request(std::string_view method) const;
  bool has_notification(std::string_view method) const;
  // Whether the method is a two-step request.
  bool takes(std::string_view method) const;
  bool reads_index(std::string_view method) const;

  // A method without a handler answers "Method not found"; failures inside a
  // handler become error answers, never escape.
  HandlerResult call(const Request& request, std::stop_token stop) const;
  // The first step of a two-step request; of any other request, a run that
  // calls it. Either may take values out of the request's parameters.
  // Failures of either step become error answers.
  RequestRun take(Request& request) const;
  // The methods with a handler, sorted.
  std::vector<std::string> request_methods() const;
  std::vector<std::string> notification_methods() const;
  // A method without a handler is ignored; failures are logged. The handler
  // may take values out of the notification's parameters.
  void call(Notification& notification, std::stop_token stop) const;

 private:
  std::unordered_map<std::string, RequestHandler> requests_;
  std::unordered_map<std::string, NotificationHandler> notifications_;
  std::unordered_map<std::string, TakingRequestHandler> taking_requests_;
  std::unordered_set<std::string> index_readers_;
};

}  // namespace qmk
