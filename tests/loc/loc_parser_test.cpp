/*
 * Checks parse_localisation from text to result: the language, the entries with their positions,
 * and the findings. One table covers what is read, another what is reported, and both compare
 * exact ranges. Separate tests pin message texts and severities and call check_unescaped_quotes,
 * version_hint and loc_span_range directly. Lines and columns count from 0, and a range's end
 * column is exclusive.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "parser/loc_parser.h"

namespace qmk {
namespace {

const std::string kBom = "\xEF\xBB\xBF";

struct ExpectedEntry {
  std::string text;
  std::optional<std::string> version;
  // For "  a_b.c-d:" this is columns 2 to 9: two blanks come first and the key has seven
  // characters.
  LineColRange key_range;
  // Column of the first character after the opening quote. In NoVersion the key ends at 9, then
  // come colon, blank and quote, so the text starts at 12.
  std::uint32_t text_column;
};

struct ParseCase {
  std::string name;
  std::string input;
  // Empty when no header line is found; such a case yields no entries either, as NoHeaderNoEntries
  // shows.
  std::optional<std::string> language;
  std::map<std::string, ExpectedEntry> entries;
};

class LocEntries : public ::testing::TestWithParam<ParseCase> {};

TEST_P(LocEntries, ReadsEntries) {
  const auto& c = GetParam();
  // The path comes back in each entry's file. The language comes from the text: with this same
  // l_english name, one row expects l_german and others none.
  const LocFile file = parse_localisation(c.input, "loc/x_l_english.yml");
  EXPECT_EQ(file.language, c.language);
  // Equal sizes plus a successful lookup of each expected key mean that no extra entry was read.
  ASSERT_EQ(file.entries.size(), c.entries.size());
  for (const auto& [key, want] : c.entries) {
    const auto it = file.entries.find(std::string_view(key));
    ASSERT_NE(it, file.entries.end()) << key;
    const LocEntry& e = it->second;
    EXPECT_EQ(e.key, key);
    EXPECT_EQ(e.file, "loc/x_l_english.yml");
    EXPECT_EQ(e.text, want.text) << key;
    EXPECT_EQ(e.version, want.version) << key;
    // A version and its range come together: an entry without a number after the colon has
    // neither.
    EXPECT_EQ(e.version_range.has_value(), want.version.has_value()) << key;
    EXPECT_EQ(e.key_range, want.key_range) << key;
    EXPECT_EQ(e.text_column, want.text_column) << key;
  }
}

// An entry needs a header before it and a closed quoted value; where either is lacking, the row
// expects the entry to be absent. In ValueSpansLines the text holds a line feed, so b starts at
// column 5 of the next line, after "two", the quote and a blank. In LoneCarriageReturnLines the
// line number stays 0 and columns keep growing: the header takes 0 to 9, the carriage return 10
// and the blank 11, so k1 starts at 12 and its text at 18.
INSTANTIATE_TEST_SUITE_P(
    Texts, LocEntries,
    ::testing::Values(
        ParseCase{"OnlyBom", kBom, std::nullopt, {}},
        ParseCase{"CommentsOnly", "# a\n\n  # b\n", std::nullopt, {}},
        ParseCase{"BomCommentsHeader",
                  kBom + "# one\n# two\nl_english:\n KEY:0 \"Hello\"\n",
                  "l_english",
                  {{"KEY", {"Hello", "0", {3, 1, 3, 4}, 8}}}},
        ParseCase{"NoVersion", "l_english:\n  a_b.c-d: \"x y\"\n", "l_english", {{"a_b.c-d", {"x y", std::nullopt, {1, 2, 1, 9}, 12}}}},
        ParseCase{"TwoDigitVersion", "l_english:\n k:12\t\"v\"\n", "l_english", {{"k", {"v", "12", {1, 1, 1, 2}, 7}}}},
        ParseCase{"EscapedQuoteKept", "l_english:\n k:0 \"say \\\"hi\\\"\"\n", "l_english",
                  {{"k", {"say \\\"hi\\\"", "0", {1, 1, 1, 2}, 6}}}},
        ParseCase{"LaterDuplicateWins", "l_english:\n k:0 \"first\"\n k:0 \"second\"\n", "l_english",
                  {{"k", {"second", "0", {2, 1, 2, 2}, 6}}}},
        ParseCase{"NoQuoteLineSkipped", "l_english:\n bad:0 text\n good:0 \"g\"\n", "l_english",
                  {{"good", {"g", "0", {2, 1, 2, 5}, 9}}}},
        ParseCase{"CommentAfterValue", "l_english:\n a:0 \"x\" # note \"q\"\n b:0 \"y\"\n", "l_english",
                  {{"a", {"x", "0", {1, 1, 1, 2}, 6}}, {"b", {"y", "0", {2, 1, 2, 2}, 6}}}},
        ParseCase{"UnclosedValueEndsReading", "l_english:\n a:0 \"x\"\n b:0 \"never closed\n c:1 x\n", "l_english",
                  {{"a", {"x", "0", {1, 1, 1, 2}, 6}}}},
        ParseCase{"ValueSpansLines", "l_english:\n a:0 \"one\ntwo\" b:0 \"z\"\n", "l_english",
                  {{"a", {"one\ntwo", "0", {1, 1, 1, 2}, 6}}, {"b", {"z", "0", {2, 5, 2, 6}, 10}}}},
        ParseCase{"MisspeltHeaderStillReads", "l_englsh:\n a:0 \"x\"\n", "l_englsh", {{"a", {"x", "0", {1, 1, 1, 2}, 6}}}},
        ParseCase{"EntryBeforeHeader", "a:0 \"x\"\nl_english:\n b:0 \"y\"\n", "l_english",
                  {{"b", {"y", "0", {2, 1, 2, 2}, 6}}}},
        ParseCase{"NonAsciiCommentBeforeHeader", "# caf\xC3\xA9 \xE6\x97\xA5\nl_german:\n a:0 \"\xC3\xA4\"\n", "l_german",
                  {{"a", {"\xC3\xA4", "0", {2, 1, 2, 2}, 6}}}},
        ParseCase{"CrLfLines", "l_english:\r\n a:0 \"x\"\r\n b:0 \"y\"\r\n", "l_english",
                  {{"a", {"x", "0", {1, 1, 1, 2}, 6}}, {"b", {"y", "0", {2, 1, 2, 2}, 6}}}},
        // A lone carriage return inside a skipped line does not end reading.
        ParseCase{"LoneCarriageReturn", "l_english:\n # note\r more\n a:0 \"x\"\n bad\rline\n b:0 \"y\"\n", "l_english",
                  {{"a", {"x", "0", {2, 1, 2, 2}, 6}}, {"b", {"y", "0", {4, 1, 4, 2}, 6}}}},
        // A carriage return alone ends a line; ranges count lines by line feeds.
        ParseCase{"LoneCarriageReturnLines", "l_english:\r k1:0 \"plain\"\r k2:0 \"other\"\r", "l_english",
                  {{"k1", {"plain", "0", {0, 12, 0, 14}, 18}}, {"k2", {"other", "0", {0, 26, 0, 28}, 32}}}},
        ParseCase{"LoneCarriageReturnAfterSkippedLine", "l_english:\r bad line\r k:0 \"v\"\r", "l_english",
                  {{"k", {"v", "0", {0, 22, 0, 23}, 27}}}},
        ParseCase{"LoneCarriageReturnAfterComment", "# c\rl_english:\r # note\r k:0 \"v\"\r", "l_english",
                  {{"k", {"v", "0", {0, 24, 0, 25}, 29}}}},
        // The value runs to the last quote of its line, before a comment.
        ParseCase{"InnerQuotesRunToTheLastQuote", "l_english:\n qmk_key:0 \"He said \"hi\" to me\"\n b:0 \"y\"\n",
                  "l_english",
                  {{"qmk_key", {"He said \"hi\" to me", "0", {1, 1, 1, 8}, 12}}, {"b", {"y", "0", {2, 1, 2, 2}, 6}}}},
        ParseCase{"InnerQuotesBeforeAComment", "l_english:\n a:0 \"x \"y\" z\" # says \"q\"\n", "l_english",
                  {{"a", {"x \"y\" z", "0", {1, 1, 1, 2}, 6}}}},
        ParseCase{"InnerQuotesOnALoneCarriageReturnLine", "l_english:\r a:0 \"x \"y\" z\"\r b:0 \"w\"\r", "l_english",
                  {{"a", {"x \"y\" z", "0", {0, 12, 0, 13}, 17}}, {"b", {"w", "0", {0, 27, 0, 28}, 32}}}},
        ParseCase{"NoHeaderNoEntries", "a:0 \"x\"\n", std::nullopt, {}},
        ParseCase{"HeaderNeedsLPrefix", "english:\n a:0 \"x\"\n", std::nullopt, {}},
        ParseCase{"EmptyValue", "l_english:\n a: \"\"\n", "l_english", {{"a", {"", std::nullopt, {1, 1, 1, 2}, 5}}}}),
    [](const auto& info) { return info.param.name; });

struct FindingCase {
  std::string name;
  std::string input;
  // Listed in the order the parser reports them, since the test compares by index.
  std::vector<std::pair<std::string, LineColRange>> findings;  // code, range
};

class LocFindings : public ::testing::TestWithParam<FindingCase> {};

TEST_P(LocFindings, Reports) {
  const LocFile file = parse_localisation(GetParam().input, "");
  // Ends the test before the loop can index past the expected findings.
  ASSERT_EQ(file.findings.size(), GetParam().findings.size());
  for (std::size_t i = 0; i < file.findings.size(); ++i) {
    EXPECT_EQ(file.findings[i].code, GetParam().findings[i].first) << i;
    EXPECT_EQ(file.findings[i].range, GetParam().findings[i].second) << i;
    EXPECT_TRUE(file.findings[i].related.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LocFindings,
    ::testing::Values(
        FindingCase{"Empty", "", {}},
        FindingCase{"BlankLines", "\n  \n\t\n", {}},
        FindingCase{"OneComment", "# only\n", {}},
        FindingCase{"ValidHeader", "l_russian:\n", {}},
        FindingCase{"WordsWithoutColon", "some words\nmore\n", {{"missing_language_header", {0, 0, 0, 10}}}},
        FindingCase{"EntryFirst", "a:0 \"x\"\nl_english:\n", {{"missing_language_header", {0, 0, 0, 10}}}},
        FindingCase{"Misspelt", "# c\n  l_englsh :\n", {{"unknown_language", {1, 2, 1, 10}}}},
        FindingCase{"EscapedQuoteIsFine", "l_english:\n a:0 \"x \\\"y\\\" z\"\n", {}},
        FindingCase{"TwoInnerQuotes", "l_english:\n a:0 \"x \"y\" z\"\n",
                    {{"unescaped_quote", {1, 8, 1, 9}}, {"unescaped_quote", {1, 10, 1, 11}}}},
        FindingCase{"QuoteAfterHashNotCounted", "l_english:\n a:0 \"x\" # \"y\"\n", {}},
        FindingCase{"LoneCarriageReturnLines", "l_english:\r k1:0 \"plain\"\r k2:0 \"other\"\r", {}},
        FindingCase{"LoneCarriageReturnInnerQuotes", "l_english:\r a:0 \"x \"y\" z\"\r",
                    {{"unescaped_quote", {0, 19, 0, 20}}, {"unescaped_quote", {0, 21, 0, 22}}}},
        FindingCase{"LoneCarriageReturnMisspeltHeader", "# c\r  l_englsh :\r", {{"unknown_language", {0, 6, 0, 14}}}},
        FindingCase{"BomAndMissingHeaderAndQuote", kBom + "x\n a:0 \"b\"c\"\n",
                    {{"missing_language_header", {0, 0, 0, 10}}, {"unescaped_quote", {1, 7, 1, 8}}}}),
    [](const auto& info) { return info.param.name; });

TEST(LocFindings, MessagesAndSeverities) {
  // An unknown header still lets entries be read and rates a Warning, where a missing one, tested
  // below, rates an Error.
  const LocFile unknown = parse_localisation("l_klingon:\n", "");
  ASSERT_EQ(unknown.findings.size(), 1u);
  EXPECT_EQ(unknown.findings[0].message,
            "Unknown Paradox language header: 'l_klingon'. Valid languages are: l_english, l_braz_por, l_french, "
            "l_german, l_polish, l_russian, l_spanish, l_japanese, l_simp_chinese, l_korean");
  EXPECT_EQ(unknown.findings[0].severity, FindingSeverity::Warning);

  const LocFile missing = parse_localisation("text\n", "");
  ASSERT_EQ(missing.findings.size(), 1u);
  EXPECT_EQ(missing.findings[0].message,
            "Missing language header (e.g., 'l_english:'). Localization files must start with a supported language "
            "tag.");
  EXPECT_EQ(missing.findings[0].severity, FindingSeverity::Error);

  // Called on one bare line, without a header or a parse. The quotes at 4 and 8 enclose the value,
  // so just the one at 6 is reported.
  const auto quotes = check_unescaped_quotes("a:0 \"b\"c\"");
  ASSERT_EQ(quotes.size(), 1u);
  EXPECT_EQ(quotes[0].message, "Internal unescaped double quote. Use \\\" instead to prevent parsing errors.");
  EXPECT_EQ(quotes[0].severity, FindingSeverity::Information);  // the game shows inner quotes as written
}

// The hint exists only for an entry whose version is written. Its range covers the digits alone:
// in " a:12" the colon is at 2, so the number spans columns 3 to 5.
TEST(VersionHint, OnlyForWrittenVersions) {
  const LocFile file = parse_localisation("l_english:\n a:12 \"x\"\n b: \"y\"\n", "");
  const auto hint = version_hint(file.entries.find(std::string_view("a"))->second);
  ASSERT_TRUE(hint.has_value());
  EXPECT_EQ(hint->code, "unnecessary_version");
  EXPECT_EQ(hint->severity, FindingSeverity::Hint);
  EXPECT_EQ(hint->tags, std::vector<FindingTag>{FindingTag::Unnecessary});
  EXPECT_EQ(hint->range, (LineColRange{1, 3, 1, 5}));
  EXPECT_EQ(hint->message,
            "Version number '12' is unnecessary. Modders generally don't need version numbers as they are only used "
            "for Paradox's internal translation tracking and are ignored by the game engine.");
  EXPECT_FALSE(version_hint(file.entries.find(std::string_view("b"))->second).has_value());
}

TEST(LocSpanRange, CountsCharacters) {
  // The token's length is added to its column, 4 plus 3 giving 7; an empty token gives a range of
  // no width.
  EXPECT_EQ(loc_span_range(LocToken{3, 4, "abc"}), (LineColRange{3, 4, 3, 7}));
  EXPECT_EQ(loc_span_range(LocToken{0, 0, ""}), (LineColRange{0, 0, 0, 0}));
}

}  // namespace
}  // namespace qmk
