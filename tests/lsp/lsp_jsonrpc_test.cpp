/*
 * Checks how message bodies become one of four message kinds and how answers, requests and
 * notifications are written back. Bodies go through decode_message, while messages too large to
 * decode are judged by oversized_message from a few envelope facts alone. Both paths end in the
 * same Message variant, which kind_of reduces to a Kind before the tests take out the alternative
 * they expect. For a bad message the id matters as much as the error code, since it decides
 * whether and under which id an answer goes out.
 */
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "lsp/jsonrpc.h"

namespace qmk {
namespace {

enum class Kind { Request, Notification, Response, Bad };

// Tests three alternatives and takes whatever remains as Bad, so a new alternative in Message
// would be reported as Bad until it gets its own test here.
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
  // The id of a bad message follows one pattern: a usable id is kept even when another member is
  // wrong (5, 6, 7), an id of the wrong type becomes null, and an object without an id gets none.
  // Text that is no JSON object gets a null id. Invalid UTF-8 is a ParseError, yet the id is still
  // recovered, as 8 shows.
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
    // The assertion must come before std::get, which throws when the variant holds another
    // alternative.
    ASSERT_EQ(kind_of(m), c.kind);
    if (c.kind != Kind::Bad) continue;
    const auto& bad = std::get<BadMessage>(m);
    EXPECT_EQ(bad.error.code, c.error);
    // No id and a null id are different outcomes here: std::nullopt means no answer, Json(nullptr)
    // an answer whose id is null.
    EXPECT_EQ(bad.id, c.id);
  }
}

TEST(LspJsonRpc, AnswersAreValidJsonWhateverTheText) {
  // The bytes FF and FE occur in no valid UTF-8, and the control character 01 may stand in a JSON
  // string only as an escape.
  const std::string broken = "bad \xff\xfe text \x01";
  for (const auto& body : {encode_response(Json(1), Json(broken)),
                           encode_response(Json("x"), ResponseError{error_code::InternalError, broken, Json(broken)}),
                           encode_notification("window/logMessage", Json{{"message", broken}})}) {
    // With exceptions turned off, a failed parse returns a discarded value, which the next
    // assertion reports together with the body.
    const Json parsed = Json::parse(body, nullptr, false);
    ASSERT_FALSE(parsed.is_discarded()) << body;
    EXPECT_EQ(parsed["jsonrpc"], "2.0");
  }
  // A null result is still written as a member, because a JSON-RPC response must carry either a
  // result or an error.
  EXPECT_EQ(encode_response(Json(2), Json(nullptr)), R"({"jsonrpc":"2.0","result":null,"id":2})");
  // A result given as JSON text goes out as it is.
  EXPECT_EQ(encode_response(Json(3), JsonText(R"([{"label":"a"},1])")),
            R"({"jsonrpc":"2.0","result":[{"label":"a"},1],"id":3})");
}

// A value nested far deeper than a recursive copy or writer survives, in each
// place a message can carry one.
TEST(LspJsonRpc, DeepValuesAreTakenAndWrittenWithoutRecursion) {
  constexpr std::size_t kDepth = 500'000;
  const std::string deep = std::string(kDepth, '[') + std::string(kDepth, ']');

  Message answer = decode_message(R"({"jsonrpc":"2.0","id":3,"error":{"code":-1,"message":"m","data":)" + deep + "}}");
  ASSERT_EQ(kind_of(answer), Kind::Response);
  const auto& result = std::get<Response>(answer).result;
  ASSERT_TRUE(std::holds_alternative<ResponseError>(result));
  const auto& error = std::get<ResponseError>(result);
  ASSERT_TRUE(error.data.has_value());
  // The expected text has the id last although the decoded message had it second: the encoder sets
  // the member order, not the input.
  EXPECT_EQ(encode_response(Json(3), result),
            R"({"jsonrpc":"2.0","error":{"code":-1,"message":"m","data":)" + deep + R"(},"id":3})");

  Message request = decode_message(R"({"jsonrpc":"2.0","id":4,"method":"m","params":[)" + deep + "]}");
  ASSERT_EQ(kind_of(request), Kind::Request);
  Json& params = std::get<Request>(request).params;
  EXPECT_EQ(encode_notification("n", params), R"({"jsonrpc":"2.0","method":"n","params":[)" + deep + "]}");
  EXPECT_EQ(encode_request(Json(5), "r", params),
            R"({"jsonrpc":"2.0","id":5,"method":"r","params":[)" + deep + "]}");
  // The move empties params, so it has to follow the two encodings above that still read it.
  const HandlerResult echoed(std::move(params));
  EXPECT_EQ(encode_response(Json(4), echoed), R"({"jsonrpc":"2.0","result":[)" + deep + R"(],"id":4})");

  // These bodies are well-formed JSON, so the expected code is InvalidRequest and not ParseError:
  // the depth sits in the id, in the version, or in a bare array.
  for (const std::string& body : {R"({"jsonrpc":"2.0","id":)" + deep + R"(,"method":"m"})",
                                  R"({"jsonrpc":)" + deep + R"(,"id":6,"method":"m"})", deep}) {
    const Message bad = decode_message(body);
    ASSERT_EQ(kind_of(bad), Kind::Bad);
    EXPECT_EQ(std::get<BadMessage>(bad).error.code, error_code::InvalidRequest);
  }
}

// has_id with an empty id_text stands for an id that was seen but whose text was not kept.
EnvelopeFacts envelope(bool object, bool has_method, bool has_id, std::optional<std::string> id_text) {
  EnvelopeFacts facts;
  facts.object = object;
  facts.has_method = has_method;
  facts.has_id = has_id;
  facts.id_text = std::move(id_text);
  return facts;
}

struct OversizedCase {
  const char* name;
  EnvelopeFacts envelope;
  Kind kind;
  std::optional<Json> id;  // answered under (Bad) or resolved (Response)
};

TEST(LspJsonRpc, OversizedMessagesByTheirEnvelope) {
  // Only a method without an id marks a notification, which gets no id to answer. An object with
  // neither gets a null id here, while decode_message gives none for such a body. An id without a
  // method is an answer, so it becomes a Response carrying an error.
  const std::vector<OversizedCase> cases = {
      {"request", envelope(true, true, true, "12"), Kind::Bad, Json(12)},
      {"request with a string id", envelope(true, true, true, R"("a")"), Kind::Bad, Json("a")},
      {"request with an unusable id", envelope(true, true, true, "1.5"), Kind::Bad, Json(nullptr)},
      {"request with an id too long to keep", envelope(true, true, true, std::nullopt), Kind::Bad, Json(nullptr)},
      {"notification", envelope(true, true, false, std::nullopt), Kind::Bad, std::nullopt},
      {"answer to one of ours", envelope(true, false, true, "3"), Kind::Response, Json(3)},
      {"object without either", envelope(true, false, false, std::nullopt), Kind::Bad, Json(nullptr)},
      {"not an object", envelope(false, false, false, std::nullopt), Kind::Bad, Json(nullptr)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Message m = oversized_message(c.envelope, "too large");
    ASSERT_EQ(kind_of(m), c.kind);
    if (c.kind == Kind::Response) {
      const auto& r = std::get<Response>(m);
      // Dereferencing c.id requires each Response row to give an id.
      EXPECT_EQ(r.id, *c.id);
      ASSERT_TRUE(std::holds_alternative<ResponseError>(r.result));
      continue;
    }
    const auto& bad = std::get<BadMessage>(m);
    EXPECT_EQ(bad.id, c.id);
    EXPECT_EQ(bad.error.code, error_code::InvalidRequest);
    EXPECT_EQ(bad.error.message, "Invalid request: too large");
  }
}

}  // namespace
}  // namespace qmk
