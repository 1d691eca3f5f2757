/*
 * Checks the scanner that gathers a few facts about a message's top-level members from its raw
 * bytes, without building a JSON value. Text is fed in pieces of any size, and facts() is read
 * after the last piece. The tests compare whole and bytewise feeding, then check that the scanner
 * finds its way back to the top level after very deep nesting.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lsp/message_envelope.h"

namespace qmk {
namespace {

struct EnvelopeCase {
  const char* name;
  std::string body;
  bool object;
  bool has_method;
  bool has_id;
  std::optional<std::string> id_text;
};

TEST(LspMessageEnvelope, FactsOfTopLevelMembers) {
  // The id text is kept raw, with its quotes and escapes. An id counts only once its value has
  // ended: in the cut-off body, 12 could still go on, so has_id stays false. The 300-character id
  // has ended but is too long, so has_id is true with no text.
  const std::vector<EnvelopeCase> cases = {
      {"request", R"({"jsonrpc":"2.0","id":7,"method":"m","params":{}})", true, true, true, "7"},
      {"string id after the parameters",
       R"({"method":"m","params":{"id":1,"method":"x","s":"\"id\":2,"},"id":"a\"b"})", true, true, true,
       R"("a\"b")"},
      {"white space around members", " \r\n{ \"id\" :\t-12 , \"method\" : \"m\" }", true, true, true, "-12"},
      {"notification", R"({"jsonrpc":"2.0","method":"m","params":[{"id":3}]})", true, true, false, std::nullopt},
      {"answer", R"({"jsonrpc":"2.0","id":4,"result":[1,2]})", true, false, true, "4"},
      {"id that is an object", R"({"id":{"a":[1]},"method":"m"})", true, true, true, R"({"a":[1]})"},
      {"id too long to keep", R"({"id":")" + std::string(300, 'x') + R"(","method":"m"})", true, true, true,
       std::nullopt},
      {"repeated id keeps the last", R"({"id":1,"id":2,"method":"m"})", true, true, true, "2"},
      {"keys that only begin alike", R"({"identity":1,"methods":"m","i":2})", true, false, false, std::nullopt},
      {"not an object", R"([{"id":1,"method":"m"}])", false, false, false, std::nullopt},
      {"spaces only", std::string(100, ' '), false, false, false, std::nullopt},
      {"cut off inside the id", R"({"method":"m","id":12)", true, true, false, std::nullopt},
      {"members after the end are not read", R"({"method":"m"} {"id":1})", true, true, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Whole and byte by byte give the same facts.
    EnvelopeScanner whole;
    whole.feed(c.body);
    EnvelopeScanner pieces;
    // Single bytes put a piece boundary inside every key, escape and number. Each view points at
    // the loop's own variable, so it is valid only during that call.
    for (const char ch : c.body) pieces.feed(std::string_view(&ch, 1));
    for (const auto& facts : {whole.facts(), pieces.facts()}) {
      EXPECT_EQ(facts.object, c.object);
      EXPECT_EQ(facts.has_method, c.has_method);
      EXPECT_EQ(facts.has_id, c.has_id);
      EXPECT_EQ(facts.id_text, c.id_text);
    }
  }
}

TEST(LspMessageEnvelope, DeepNestingIsCountedNotStored) {
  const std::size_t depth = 500'000;
  EnvelopeScanner scanner;
  scanner.feed(R"({"params":)");
  scanner.feed(std::string(depth, '['));
  scanner.feed(std::string(depth, ']'));
  // The id and method are found only if the closing brackets bring the depth back exactly to the
  // outer object's level.
  scanner.feed(R"(,"id":9,"method":"m"})");
  const auto facts = scanner.facts();
  EXPECT_TRUE(facts.has_method);
  EXPECT_EQ(facts.id_text, "9");
}

}  // namespace
}  // namespace qmk
