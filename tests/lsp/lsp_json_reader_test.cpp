/*
 * Checks a JSON reader by fixed examples, by extreme nesting and length, and by comparison with
 * the library's own parser. Reading gives a value or nothing, so each check first settles
 * acceptance and then compares contents. Equality of Json values ignores the kind of number, so a
 * second, structural comparison goes with it. For the random comparison, lone surrogate escapes
 * are rewritten in the library's input, because there the two parsers differ by intent.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "lsp/json_reader.h"

namespace qmk {
namespace {

// The text is a std::string so that a row can hold NUL bytes, given with an explicit length.
struct ReadCase {
  const char* name;
  std::string text;
  std::optional<Json> expected;  // none: rejected
};

// Same kinds of value throughout (an unsigned 1 equals a signed 1 otherwise).
bool same_kinds(const Json& a, const Json& b) {
  // Equal sizes are settled first, so the index loop stays in range in both arrays and the paired
  // iterators below reach their ends together. Scalars are compared by type alone; their values
  // are left to operator==.
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.is_array())
    for (std::size_t i = 0; i < a.size(); ++i)
      if (!same_kinds(a[i], b[i])) return false;
  if (a.is_object())
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
      if (i.key() != j.key() || !same_kinds(*i, *j)) return false;
  return true;
}

// These two fix the number kind of an expected value. A plain literal 1 would make a signed Json,
// while the reader is expected to give unsigned for whole numbers without a minus sign.
Json unsigned_json(std::uint64_t v) { return Json(v); }
Json signed_json(std::int64_t v) { return Json(v); }

TEST(LspJsonReader, ValuesAndFaults) {
  const std::vector<ReadCase> cases = {
      // Structure.
      {"empty object", "{}", Json::object()},
      {"empty array", " [ ] ", Json::array()},
      {"nested", R"({"a":[1,{"b":null}],"c":true,"d":false})",
       Json{{"a", Json::array({unsigned_json(1), Json{{"b", nullptr}}})}, {"c", true}, {"d", false}}},
      {"white space everywhere", " \t\r\n{ \"a\" :\n[ 1 , 2 ]\t}\r\n",
       Json{{"a", Json::array({unsigned_json(1), unsigned_json(2)})}}},
      {"repeated key keeps first place, last value", R"({"a":1,"b":2,"a":3})",
       Json{{"a", unsigned_json(3)}, {"b", unsigned_json(2)}}},
      {"byte-order mark skipped", "\xEF\xBB\xBF[]", Json::array()},
      {"broken byte-order mark", "\xEF\xBB[]", std::nullopt},
      {"empty text", "", std::nullopt},
      {"only white space", " \n", std::nullopt},
      {"trailing comma in array", "[1,]", std::nullopt},
      {"trailing comma in object", R"({"a":1,})", std::nullopt},
      {"missing colon", R"({"a" 1})", std::nullopt},
      {"key not a string", "{1:2}", std::nullopt},
      {"unclosed array", "[1", std::nullopt},
      {"unclosed object", R"({"a":1)", std::nullopt},
      {"mismatched close", "[1}", std::nullopt},
      {"second value", "{} {}", std::nullopt},
      {"comment", "[1] // x", std::nullopt},
      {"bad literal", "[tru]", std::nullopt},
      {"literal with tail", "nullx", std::nullopt},
      {"NUL ends the text", std::string("[1]\0x", 5), Json::array({unsigned_json(1)})},
      {"NUL before the value ends", std::string("[1,\0]", 5), std::nullopt},
      {"NUL alone", std::string("\0", 1), std::nullopt},
      // Strings and escapes.
      {"simple escapes", R"(["\"\\\/\b\f\n\r\t"])", Json::array({"\"\\/\b\f\n\r\t"})},
      {"unicode escape", R"(["\u0041\u00e9\u20AC"])", Json::array({"A\xC3\xA9\xE2\x82\xAC"})},
      {"escaped NUL", R"(["a\u0000b"])", Json::array({std::string("a\0b", 3)})},
      {"surrogate pair", R"(["\ud83d\ude00"])", Json::array({"\xF0\x9F\x98\x80"})},
      // A surrogate that is not part of a pair reads as U+FFFD.
      {"lone high surrogate", R"(["\ud83d"])", Json::array({"\xEF\xBF\xBD"})},
      {"high surrogate then letter", R"(["\ud83dx"])", Json::array({"\xEF\xBF\xBDx"})},
      {"high surrogate then non-low escape", R"(["\ud83d\u0041"])", Json::array({"\xEF\xBF\xBD" "A"})},
      {"lone low surrogate", R"(["\ude00"])", Json::array({"\xEF\xBF\xBD"})},
      {"lone low surrogate at the top", R"(["\udfff"])", Json::array({"\xEF\xBF\xBD"})},
      {"low surrogate then high", R"(["\ude00\ud83d"])", Json::array({"\xEF\xBF\xBD\xEF\xBF\xBD"})},
      {"two high surrogates, then a low", R"(["\ud83d\ud83d\ude00"])", Json::array({"\xEF\xBF\xBD\xF0\x9F\x98\x80"})},
      {"high surrogate then simple escape", R"(["\ud83d\n"])", Json::array({"\xEF\xBF\xBD\n"})},
      {"high surrogate at the string end, then a key", R"({"a\ud800":1})", Json{{"a\xEF\xBF\xBD", unsigned_json(1)}}},
      {"high surrogate then a bad escape", R"(["\ud83d\u12g4"])", std::nullopt},
      {"high surrogate then a short escape", R"(["\ud83d\u12"])", std::nullopt},
      {"short unicode escape", R"(["\u12"])", std::nullopt},
      {"bad hex digit", R"(["\u12g4"])", std::nullopt},
      {"unknown escape", R"(["\x"])", std::nullopt},
      {"backslash at end", "[\"\\", std::nullopt},
      {"unclosed string", "[\"abc", std::nullopt},
      {"raw tab", "[\"a\tb\"]", std::nullopt},
      {"raw line feed", "[\"a\nb\"]", std::nullopt},
      {"raw NUL", std::string("[\"a\0b\"]", 7), std::nullopt},
      {"DEL is allowed", "[\"\x7F\"]", Json::array({"\x7F"})},
      {"multi-byte UTF-8", "[\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\"]", Json::array({"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"})},
      {"invalid UTF-8 byte", "[\"\xFF\"]", std::nullopt},
      {"overlong UTF-8", "[\"\xC0\xAF\"]", std::nullopt},
      {"encoded surrogate", "[\"\xED\xA0\x80\"]", std::nullopt},
      {"past U+10FFFF", "[\"\xF4\x90\x80\x80\"]", std::nullopt},
      {"truncated sequence", "[\"\xE2\x82\"]", std::nullopt},
      {"escaped quote before the end", R"(["a\"b\\"])", Json::array({"a\"b\\"})},
      // Numbers.
      {"zero", "[0]", Json::array({unsigned_json(0)})},
      {"negative zero is signed", "[-0]", Json::array({signed_json(0)})},
      {"negative", "[-12]", Json::array({signed_json(-12)})},
      {"largest unsigned", "[18446744073709551615]", Json::array({unsigned_json(UINT64_MAX)})},
      {"past unsigned range is a double", "[18446744073709551616]", Json::array({18446744073709551616.0})},
      {"smallest signed", "[-9223372036854775808]", Json::array({signed_json(INT64_MIN)})},
      {"past signed range is a double", "[-9223372036854775809]", Json::array({-9223372036854775809.0})},
      {"fraction", "[1.5]", Json::array({1.5})},
      {"exponent", "[2E+2,-1e-2]", Json::array({200.0, -0.01})},
      {"underflow is zero", "[1e-400]", Json::array({0.0})},
      {"overflow", "[1e400]", std::nullopt},
      {"leading zero", "[01]", std::nullopt},
      {"leading plus", "[+1]", std::nullopt},
      {"bare minus", "[-]", std::nullopt},
      {"dot without digits", "[1.]", std::nullopt},
      {"dot first", "[.5]", std::nullopt},
      {"exponent without digits", "[1e+]", std::nullopt},
      {"hex", "[0x10]", std::nullopt},
      {"infinity word", "[Infinity]", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = read_json(c.text);
    // Has to be an ASSERT: past this line both optionals are known to be filled or empty together,
    // so one test of `got` covers both dereferences.
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    EXPECT_EQ(*got, *c.expected);
    EXPECT_TRUE(same_kinds(*got, *c.expected)) << got->dump();
  }
}

// Nesting far deeper than any stack would allow recursion.
TEST(LspJsonReader, DeepNesting) {
  constexpr std::size_t kDepth = 200000;
  const std::string arrays = std::string(kDepth, '[') + std::string(kDepth, ']');
  auto read = read_json(arrays);
  ASSERT_TRUE(read.has_value());
  // Walks down in a loop, since comparing whole values with same_kinds() would recurse once per
  // level. Counting starts at 1 for the outermost array and stops at the innermost, empty one:
  // "[[]]" takes one step and gives 2.
  std::size_t depth = 1;
  for (const Json* j = &*read; j->is_array() && !j->empty(); j = &(*j)[0]) ++depth;
  EXPECT_EQ(depth, kDepth);

  // Objects need a key and a value at each level, so the innermost holds 1. Acceptance alone is
  // checked here.
  std::string objects;
  for (std::size_t i = 0; i < kDepth; ++i) objects += "{\"k\":";
  objects += "1";
  objects += std::string(kDepth, '}');
  EXPECT_TRUE(read_json(objects).has_value());

  // Unfinished input must be refused at the same depth, both with no closing bracket at all and
  // with a single one missing.
  EXPECT_FALSE(read_json(std::string(kDepth, '[')).has_value());
  EXPECT_FALSE(read_json(std::string(kDepth, '[') + std::string(kDepth - 1, ']')).has_value());
}

// A long string with many escapes, as a full-text change carries.
TEST(LspJsonReader, LongEscapedString) {
  // `text` is the decoded string and `body` its JSON form, grown side by side. Each round adds
  // five escapes (tab, two quotes, backslash, line feed) around a raw two-byte character, 25000
  // escapes in all.
  std::string text;
  std::string body = "[\"";
  for (int i = 0; i < 5000; ++i) {
    text += "\tkey = \"value\" # \xC3\xA9\\\n";
    body += "\\tkey = \\\"value\\\" # \xC3\xA9\\\\\\n";
  }
  body += "\"]";
  const auto read = read_json(body);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ((*read)[0].get_ref<const std::string&>(), text);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  // Setting bit 0x20 turns A-F into a-f and moves no other character into that range: 'A' (0x41)
  // becomes 'a' (0x61) and gives 10, 'G' becomes 'g' and falls through to -1.
  if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
  return -1;
}

// The value of the "\u" escape at `at` (its backslash); -1 when there is none.
long escape_at(const std::string& text, std::size_t at) {
  // The length test comes first so that nothing is read past the end. lone_surrogates_replaced()
  // relies on this when it looks six characters ahead, where the text may already have ended.
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  long v = 0;
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    const int d = hex_value(text[i]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

// The text with every surrogate escape outside a pair written as "\ufffd",
// which the library parser rejects and the reader takes as U+FFFD.
std::string lone_surrogates_replaced(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    // A backslash as the very last character starts no escape and is copied alone, which also
    // guarantees the two characters taken further down.
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i++];
      continue;
    }
    const long v = escape_at(text, i);
    // Also true for -1, so simple and malformed escapes come through here unchanged and the
    // library still gets to reject the bad ones.
    if (v < 0xD800 || v > 0xDFFF) {
      out.append(text, i, 2);
      i += 2;
      continue;
    }
    // Only a high surrogate may open a pair. A low one met first gets -1 here and is replaced.
    const long low = v <= 0xDBFF ? escape_at(text, i + 6) : -1;
    if (low >= 0xDC00 && low <= 0xDFFF) {
      out.append(text, i, 12);
      i += 12;
    } else {
      out += "\\ufffd";
      i += 6;
    }
  }
  return out;
}

// Mutations of a protocol message read as the general-purpose parser reads them.
TEST(LspJsonReader, MutatedMessagesMatchTheLibraryParser) {
  const std::string seed =
      "{\"jsonrpc\":\"2.0\",\"id\":12,\"method\":\"textDocument/didChange\",\"params\":{\"textDocument\":"
      "{\"uri\":\"file:///m/e.txt\",\"version\":-3},\"contentChanges\":[{\"text\":\"a = {\\n\\tb = \\\"c\\\" "
      "\\u00e9\\ud83d\\ude00 \xC3\xA9\"}],\"x\":[1.5e3,true,false,null,0]}}";
  // If the unedited message were refused, most rounds would merely compare two rejections.
  ASSERT_TRUE(read_json(seed).has_value());
  const std::string alphabet = "{}[]\":,\\u0123456789abcdefABCDEF.eE+- \t\n\rtrunlsf\x00\x01\x7F\xC3\xA9\xED\xF4\xFF";
  // A fixed seed, with plain remainders instead of the library's distributions, whose results vary
  // between implementations, repeats the same edits on every run.
  std::mt19937 random(12345);
  for (int round = 0; round < 20000; ++round) {
    std::string text = seed;
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
      // The position may equal the length, which lets an insertion append. Erasing and replacing
      // have no character there, so they leave the text as it is.
      const std::size_t at = random() % (text.size() + 1);
      const char c = alphabet[random() % alphabet.size()];
      switch (random() % 3) {
        case 0: text.insert(at, 1, c); break;
        case 1: if (at < text.size()) text.erase(at, 1); break;
        default: if (at < text.size()) text[at] = c; break;
      }
    }
    // With no callback and exceptions turned off, a syntax error comes back as a discarded value
    // instead of a throw.
    const Json library = Json::parse(lone_surrogates_replaced(text), nullptr, false);
    // The reader gets the text without the surrogate rewriting, so its own U+FFFD substitution is
    // tested against the rewritten copy.
    const auto ours = read_json(text);
    // Accepting what the library refuses fails just as the reverse does. The first difference ends
    // the test and prints the text that caused it.
    ASSERT_EQ(ours.has_value(), !library.is_discarded()) << text;
    if (ours) {
      ASSERT_EQ(*ours, library) << text;
      ASSERT_TRUE(same_kinds(*ours, library)) << text;
    }
  }
}

}  // namespace
}  // namespace qmk
