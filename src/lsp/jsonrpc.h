#pragma once

#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "protocol/json.h"
#include "lsp/message_envelope.h"

namespace qmk {

// JSON-RPC 2.0 error codes.
namespace error_code {
inline constexpr int ParseError = -32700;
inline constexpr int InvalidRequest = -32600;
inline constexpr int MethodNotFound = -32601;
inline constexpr int InvalidParams = -32602;
inline constexpr int InternalError = -32603;
inline constexpr int ServerNotInitialized = -32002;
inline constexpr int RequestCancelled = -32800;
inline constexpr int ContentModified = -32801;
inline constexpr int RequestFailed = -32803;
}  // namespace error_code

struct ResponseError {
  int code = error_code::InternalError;
  std::string message;
  std::optional<Json> data;
};

void to_json(Json& j, const ResponseError& v);

// A result already written as JSON text, for large answers whose parts are
// written once and reused. The text must be one valid JSON value.
struct JsonText {
  explicit JsonText(std::string json) : text(std::move(json)) {}
  std::string text;
};

// What a request handler answers: a result (null included), an error, or a
// result given as JSON text. Build one by moving the value in: made from a
// value that is kept, it is a deep copy.
using HandlerResult = std::variant<Json, ResponseError, JsonText>;

struct Request {
  Json id;  // a number or a string
  std::string method;
  Json params;  // null when absent
};

struct Notification {
  std::string method;
  Json params;
};

struct Response {
  Json id;
  HandlerResult result;
};

// A message that could not be taken: answered with `error` when `id` is set
// (a request), logged and dropped otherwise.
struct BadMessage {
  std::optional<Json> id;
  ResponseError error;
};

using Message = std::variant<Request, Notification, Response, BadMessage>;

// Decodes one frame body. Never throws.
Message decode_message(std::string_view body);

// A body that was too large to read, told apart by its envelope as
// decode_message tells them: a request is answered with an error under its
// id, a notification only logged, an answer to one of our requests resolved
// with an error; anything else is answered with an error and a null id.
// `detail` says what was wrong.
Message oversized_message(const EnvelopeFacts& envelope, std::string_view detail);

// Frame bodies of outgoing messages.
std::string encode_response(const Json& id, const HandlerResult& result);
// The text before and after a JSON-text result in its response, so a large
// result goes out between them without being copied into one body.
std::pair<std::string, std::string> response_text_envelope(const Json& id);
std::string encode_request(const Json& id, std::string_view method, const Json& params);
std::string encode_notification(std::string_view method, const Json& params);
// The same envelope around parameters that are already JSON text.
std::string encode_notification_text(std::string_view method, std::string_view params_json);

}  // namespace qmk
