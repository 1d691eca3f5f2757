#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "lsp/jsonrpc.h"

namespace qmk {
namespace {

enum class Kind { Request, Notification, Response, Bad };

Kind kind_of(const Message& m) {
  if (std::holds_alternative<Request>(m)) return Kind::Request;
  if (std::holds_alternative<Notification>(m)) return Kind::Notification;
  if (std::holds_alternative<Response>(m)) return Kind::Response;
  return Kind::Bad;
}

struct DecodeCase {
  const char* name;
  std::string body;
  Kind kind;
  int error = 0;               // for Bad
  std::optional<Json> id = {};  // for Bad: the id answered, none when dropped
};

TEST(LspJsonRpc, DecodeTable) {
  const std::vector<DecodeCase> cases = {
      {"request", R"({"jsonrpc":"2.0","id":1,"method":"m","params":{}})", Kind::Request},
      {"request with string id and no params", R"({"jsonrpc":"2.0","id":"a","method":"m"})", Kind::Request},
      {"notification", R"({"jsonrpc":"2.0","method":"m","params":[1]})", Kind::Notification},
      {"answer", R"({"jsonrpc":"2.0","id":3,"result":null})", Kind::Response},
      {"error answer", R"({"jsonrpc":"2.0","id":3,"error":{"code":-1,"message":"x"}})", Kind::Response},
      {"not JSON", "{", Kind::Bad, error_code::ParseError, Json(nullptr)},
      {"empty body", "", Kind::Bad, error_code::ParseError, Json(nullptr)},
      {"array", "[]", Kind::Bad, error_code::InvalidRequest, Json(nullptr)},
      {"string", R"("x")", Kind::Bad, error_code::InvalidRequest, Json(nullptr)},
      {"wrong version", R"({"jsonrpc":"1.0","id":5,"method":"m"})", Kind::Bad, error_code::InvalidRequest, Json(5)},
      {"wrong version, notification", R"({"jsonrpc":"1.0","method":"m"})", Kind::Bad, error_code::InvalidRequest,
       std::nullopt},
      {"object id", R"({"jsonrpc":"2.0","id":{},"method":"m"})", Kind::Bad, error_code::InvalidRequest, Json(nullptr)},
      {"float id", R"({"jsonrpc":"2.0","id":1.5,"method":"m"})", Kind::Bad, error_code::InvalidRequest, Json(nullptr)},
      {"method not a string", R"({"jsonrpc":"2.0","id":6,"method":1})", Kind::Bad, error_code::InvalidRequest, Json(6)},
      {"params a number", R"({"jsonrpc":"2.0","id":7,"method":"m","params":3})", Kind::Bad,
       error_code::InvalidRequest, Json(7)},
      {"neither method nor id", R"({"jsonrpc":"2.0"})", Kind::Bad, error_code::InvalidRequest, std::nullopt},
      {"invalid UTF-8, request", "{\"jsonrpc\":\"2.0\",\"id\":8,\"method\":\"m\xff\"}", Kind::Bad,
       error_code::ParseError, Json(8)},
      {"invalid UTF-8, notification", "{\"jsonrpc\":\"2.0\",\"method\":\"m\",\"params\":{\"t\":\"\xc0\xaf\"}}",
       Kind::Bad, error_code::ParseError, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Message m = decode_message(c.body);
    ASSERT_EQ(kind_of(m), c.kind);
    if (c.kind != Kind::Bad) continue;
    const auto& bad = std::get<BadMessage>(m);
    EXPECT_EQ(bad.error.code, c.error);
    EXPECT_EQ(bad.id, c.id);
  }
}

TEST(LspJsonRpc, AnswersAreValidJsonWhateverTheText) {
  const std::string broken = "bad \xff\xfe text \x01";
  for (const auto& body : {encode_response(Json(1), Json(broken)),
                           encode_response(Json("x"), ResponseError{error_code::InternalError, broken, Json(broken)}),
                           encode_notification("window/logMessage", Json{{"message", broken}})}) {
    const Json parsed = Json::parse(body, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << body;
    EXPECT_EQ(parsed["jsonrpc"], "2.0");
  }
  EXPECT_EQ(encode_response(Json(2), Json(nullptr)), R"({"jsonrpc":"2.0","result":null,"id":2})");
}

}  // namespace
}  // namespace qmk
