#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "features/hover/loc_reference.h"

namespace qmk {
namespace {

TEST(LocReferenceAt, NameUnderTheCursor) {
  struct Case {
    const char* text;
    Position position;
    std::optional<std::string> want;
  };
  const char* value = "Hello [Root.GetName]!";  // "[" at 6, "." at 11, "]" at 19
  const Case cases[] = {
      {value, {0, 12}, "GetName"},
      {value, {0, 18}, "GetName"},
      {value, {0, 7}, "Root"},
      {value, {0, 10}, "Root"},
      {value, {0, 11}, std::nullopt},  // on the "."
      {value, {0, 6}, std::nullopt},   // on "["
      {value, {0, 19}, std::nullopt},  // on "]"
      {value, {0, 2}, std::nullopt},
      {"$OTHER_KEY$", {0, 0}, "OTHER_KEY"},
      {"$OTHER_KEY$", {0, 5}, "OTHER_KEY"},
      {"$OTHER_KEY$", {0, 10}, "OTHER_KEY"},
      {"$OTHER_KEY$", {0, 11}, std::nullopt},
      {"[Root.GetName]$X$", {0, 15}, "X"},
      {"[Root.GetName]$X$", {0, 14}, "X"},
      {"[Root.GetName]$X$", {0, 13}, std::nullopt},
      {"[a..b]", {0, 2}, std::nullopt},
      {"[a..b]", {0, 3}, std::nullopt},
      {"[a..b]", {0, 1}, "a"},
      {"[a..b]", {0, 4}, "b"},
      {"[.a]", {0, 2}, "a"},
      {"$a$b$", {0, 3}, std::nullopt},  // "$b$" would overlap the first match
      {"$a$b$", {0, 1}, "a"},
      {"$[a]$", {0, 1}, "[a]"},        // on a bracket: the enclosing dollar reference answers
      {"[$K$]", {0, 2}, "$K$"},        // the bracket command comes first
      {"[]$x$", {0, 0}, std::nullopt},
      {"\xC3\xA4[Root]", {0, 2}, "Root"},           // UTF-16 position after a two-byte character
      {"\xF0\x9F\x98\x80[Root]", {0, 3}, "Root"},   // after a surrogate pair
      {"x\r\n[Root]", {1, 1}, "Root"},
      {"x\n k:0 \"$Y$\"\n", {1, 7}, "Y"},
      {"x\n", {1, 0}, std::nullopt},    // the empty line after a final line feed
      {"a\nb", {5, 0}, std::nullopt},
      {"", {0, 0}, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(loc_reference_at(c.text, c.position), c.want) << c.text << " @" << c.position.line << ":" << c.position.character;
}

}  // namespace
}  // namespace qmk
