/*
 * Checks read_json, dump_json and copy_json on shallow and on extremely deep values. For shallow
 * values the JSON library's own writer is the reference, both for the text and for the copy. For
 * deep values the input text itself is the expected output, so it is read, written, copied and
 * written again without calling the library's writer. Those texts must therefore be spelled
 * exactly as dump_json writes, with no spaces.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "protocol/json.h"
#include "lsp/json_reader.h"

namespace qmk {
namespace {

// The replace handler puts U+FFFD in place of invalid UTF-8; the library's default handler would
// throw on the "bad" string below.
std::string library_dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

TEST(LspJsonWalk, ShallowValuesAsTheLibraryWritesAndCopiesThem) {
  Json ordered = Json::object();
  ordered["z"] = 1;
  ordered["a"] = Json::array({Json::object(), Json::array(), nullptr});
  const std::vector<Json> values = {
      Json(nullptr),
      Json(true),
      Json(false),
      Json(std::numeric_limits<std::int64_t>::min()),
      Json(std::numeric_limits<std::uint64_t>::max()),
      Json(0.1),
      Json(-0.0),
      Json(1e300),
      Json(2.0),
      Json(std::nan("")),
      Json("tab\t quote\" back\\ nul" + std::string(1, '\0') + " del\x7f \xC3\xA9"),
      Json("bad \xff\xfe \xC3 \xED\xA0\x80 end \xF0\x9F"),
      Json::array(),
      Json::object(),
      ordered,
      Json{{"k", {1, "two", {{"three", 3.5}}, Json::array({Json::array({false})})}}, {"e", ""}},
  };
  for (const auto& v : values) {
    SCOPED_TRACE(library_dump(v));
    EXPECT_EQ(dump_json(v), library_dump(v));
    const Json copy = copy_json(v);
    EXPECT_EQ(library_dump(copy), library_dump(v)) << "same members in the same order";
    // Equal text does not prove an equal type: NaN is written as null, so a copy that turned it
    // into null would pass the comparison above.
    EXPECT_EQ(copy.type(), v.type());
  }
}

struct DeepCase {
  const char* name;
  std::string text;
};

std::string repeat(std::string_view part, std::size_t n) {
  std::string out;
  out.reserve(part.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += part;
  return out;
}

// Values nested far deeper than a walk that recurses per level survives.
TEST(LspJsonWalk, DeepValuesAreWrittenAndCopied) {
  constexpr std::size_t kDepth = 500'000;
  // The mixed text opens an array and an object per repeat, so it nests twice kDepth, 1,000,000
  // levels, around the innermost empty array.
  const std::vector<DeepCase> cases = {
      {"arrays", repeat("[", kDepth) + repeat("]", kDepth)},
      {"objects", repeat(R"({"k":)", kDepth) + "null" + repeat("}", kDepth)},
      {"mixed with siblings", repeat(R"([1,{"a":"x","b":)", kDepth) + "[]" + repeat("},2]", kDepth)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto value = read_json(c.text);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(dump_json(*value), c.text);
    const Json copy = copy_json(*value);
    EXPECT_EQ(dump_json(copy), c.text);
  }
}

}  // namespace
}  // namespace qmk
