/*
 * Turns frame bodies into Message values and outgoing messages into JSON text. Decoding parses the
 * body strictly, then picks the kind by whether a method and an id are present; a faulty body
 * becomes a BadMessage whose id decides whether it gets an error answer. Encoding appends to a
 * string piece by piece, so no JSON tree is built for the envelope.
 */
#include "lsp/jsonrpc.h"

#include <cstdint>

#include "lsp/json_reader.h"
#include "protocol/json_writer.h"
#include "utils/utf8.h"

namespace qmk {

namespace {

// read_json makes a double of any number with a fraction or exponent, so `1.0` is refused as an
// id, and so is null.
bool valid_id(const Json& id) { return id.is_number_integer() || id.is_string(); }

BadMessage invalid_request(std::optional<Json> id, std::string message) {
  return BadMessage{std::move(id), ResponseError{error_code::InvalidRequest, std::move(message), std::nullopt}};
}

// Takes `j` apart by moving its larger members out. The id is checked first, so that the faults
// found after it can be answered under it.
Message classify(Json&& j) {
  if (!j.is_object()) return invalid_request(Json(nullptr), "Invalid request: not a JSON-RPC object");
  std::optional<Json> id;
  const auto id_it = j.find("id");
  if (id_it != j.end()) {
    if (!valid_id(*id_it)) return invalid_request(Json(nullptr), "Invalid request: bad id");
    id = *id_it;
  }
  const auto version = j.find("jsonrpc");
  if (version == j.end() || !version->is_string() || version->get_ref<const std::string&>() != "2.0")
    return invalid_request(id, "Invalid request: jsonrpc must be \"2.0\"");

  Json params(nullptr);
  if (auto p = j.find("params"); p != j.end()) {
    if (!p->is_object() && !p->is_array() && !p->is_null())
      return invalid_request(id, "Invalid request: params must be an object or an array");
    params = std::move(*p);
  }

  const auto method = j.find("method");
  if (method == j.end()) {
    // An answer to one of our requests.
    if (!id) return invalid_request(std::nullopt, "Invalid request: neither method nor id");
    // The error wins when an answer has both members. Fields that are absent or of the wrong type
    // keep their defaults: `"error":"x"` gives InternalError with an empty message.
    if (auto e = j.find("error"); e != j.end()) {
      ResponseError error;
      if (e->is_object()) {
        if (auto c = e->find("code"); c != e->end() && c->is_number_integer()) error.code = c->get<int>();
        if (auto m = e->find("message"); m != e->end() && m->is_string()) error.message = m->get<std::string>();
        if (auto d = e->find("data"); d != e->end()) error.data = std::move(*d);
      }
      return Response{std::move(*id), std::move(error)};
    }
    auto r = j.find("result");
    return Response{std::move(*id), r == j.end() ? Json(nullptr) : std::move(*r)};
  }
  if (!method->is_string()) return invalid_request(id, "Invalid request: method must be a string");
  // A null id was refused above, so an unset id here means that the member is absent.
  if (id) return Request{std::move(*id), method->get<std::string>(), std::move(params)};
  return Notification{method->get<std::string>(), std::move(params)};
}

}  // namespace

void to_json(Json& j, const ResponseError& v) {
  j = Json::object();
  j["code"] = v.code;
  j["message"] = v.message;
  if (v.data) j["data"] = copy_json(*v.data);
}

Message decode_message(std::string_view body) {
  if (auto j = read_json(body)) return classify(std::move(*j));

  // Invalid UTF-8 inside otherwise good JSON: still tell a request (which is
  // answered) from a notification (which is dropped).
  if (!is_valid_utf8(body)) {
    // The repaired text serves only to find the id. The message is refused even when it parses,
    // since its strings may no longer be what was sent.
    if (auto k = read_json(utf8_lossy(body))) {
      // Starts as null, which is still answered. With a method present, `"id":7` is answered under
      // 7, a missing id clears this, and an id of a wrong type leaves it null.
      std::optional<Json> id = Json(nullptr);
      if (k->is_object() && k->contains("method")) {
        const auto it = k->find("id");
        if (it == k->end()) id.reset();  // a notification
        else if (valid_id(*it)) id = *it;
      }
      return BadMessage{std::move(id),
                        ResponseError{error_code::ParseError, "Parse error: invalid UTF-8 in message", std::nullopt}};
    }
  }
  return BadMessage{Json(nullptr), ResponseError{error_code::ParseError, "Parse error: body is not JSON", std::nullopt}};
}

Message oversized_message(const EnvelopeFacts& envelope, std::string_view detail) {
  ResponseError error{error_code::InvalidRequest, "Invalid request: " + std::string(detail), std::nullopt};
  std::optional<Json> id;
  if (envelope.id_text)
    if (auto read = read_json(*envelope.id_text); read && valid_id(*read)) id = std::move(*read);
  // Tests has_id, not `id`: a request whose id was too long to keep must still be answered, under
  // a null id, and not pass for a notification.
  if (envelope.object && envelope.has_method && !envelope.has_id) return BadMessage{std::nullopt, std::move(error)};
  // Without a usable id no waiting request can be matched, so such an answer falls through to the
  // null-id error.
  if (envelope.object && !envelope.has_method && id) return Response{std::move(*id), std::move(error)};
  return BadMessage{id ? std::move(id) : Json(nullptr), std::move(error)};
}

// The envelopes are written as text around their values, which are never
// copied: a result or error data may carry what the client sent.

std::pair<std::string, std::string> response_text_envelope(const Json& id) {
  // The id follows the result, so it belongs to the tail: for id 7 the tail is `,"id":7}`.
  std::pair<std::string, std::string> out{"{\"jsonrpc\":\"2.0\",\"result\":", ",\"id\":"};
  append_json_value(out.second, id);
  out.second += '}';
  return out;
}

std::string encode_response(const Json& id, const HandlerResult& result) {
  if (const auto* text = std::get_if<JsonText>(&result)) {
    auto [head, tail] = response_text_envelope(id);
    return head + text->text + tail;
  }
  std::string out = "{\"jsonrpc\":\"2.0\",";
  if (const auto* error = std::get_if<ResponseError>(&result)) {
    out += "\"error\":{\"code\":";
    append_json_number(out, error->code);
    out += ",\"message\":";
    append_json_string(out, error->message);
    if (error->data) {
      out += ",\"data\":";
      append_json_value(out, *error->data);
    }
    out += '}';
  } else {
    out += "\"result\":";
    // std::get cannot throw here: JsonText returned early and ResponseError took the other branch.
    append_json_value(out, std::get<Json>(result));
  }
  out += ",\"id\":";
  append_json_value(out, id);
  out += '}';
  return out;
}

std::string encode_request(const Json& id, std::string_view method, const Json& params) {
  std::string out = "{\"jsonrpc\":\"2.0\",\"id\":";
  append_json_value(out, id);
  out += ",\"method\":";
  append_json_string(out, method);
  out += ",\"params\":";
  append_json_value(out, params);
  out += '}';
  return out;
}

std::string encode_notification(std::string_view method, const Json& params) {
  std::string out = "{\"jsonrpc\":\"2.0\",\"method\":";
  append_json_string(out, method);
  out += ",\"params\":";
  append_json_value(out, params);
  out += '}';
  return out;
}

std::string encode_notification_text(std::string_view method, std::string_view params_json) {
  std::string out;
  // The fixed text takes 39 bytes, counting the quotes around the method, so 48 leaves nine for
  // escapes before the string has to grow.
  out.reserve(48 + method.size() + params_json.size());
  out += "{\"jsonrpc\":\"2.0\",\"method\":";
  append_json_string(out, method);
  out += ",\"params\":";
  out += params_json;
  out += '}';
  return out;
}

}  // namespace qmk
