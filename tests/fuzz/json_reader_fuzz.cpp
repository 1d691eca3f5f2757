// Feeds arbitrary bytes to the JSON reader and the message decoder, then
// writes, copies and re-reads what they took.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "protocol/json.h"
#include "lsp/json_reader.h"
#include "lsp/jsonrpc.h"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Written text reads back to the same text, and a copy writes the same.
void round_trip(const qmk::Json& value) {
  const std::string text = qmk::dump_json(value);
  const auto again = qmk::read_json(text);
  check(again.has_value());
  check(qmk::dump_json(*again) == text);
  check(qmk::dump_json(qmk::copy_json(value)) == text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto value = qmk::read_json(text)) round_trip(*value);

  qmk::Message message = qmk::decode_message(text);
  if (auto* request = std::get_if<qmk::Request>(&message)) {
    (void)qmk::encode_response(request->id, request->params);
    (void)qmk::encode_notification(request->method, request->params);
  } else if (auto* note = std::get_if<qmk::Notification>(&message)) {
    (void)qmk::encode_request(qmk::Json(1), note->method, note->params);
  } else if (auto* response = std::get_if<qmk::Response>(&message)) {
    (void)qmk::encode_response(response->id, response->result);
  } else {
    const auto& bad = std::get<qmk::BadMessage>(message);
    if (bad.id) (void)qmk::encode_response(*bad.id, bad.error);
  }
  return 0;
}
