#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "parser/csv_formatter.h"
#include "parser/loc_formatter.h"

namespace qmk {
namespace {

const std::string kBom = "\xEF\xBB\xBF";

struct FormatCase {
  std::string name;
  std::string input;
  std::string output;
  bool cosmetic = false;
  // The output formatted again, when that differs from the output.
  std::optional<std::string> again = std::nullopt;
};

class LocFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(LocFormat, Formats) {
  const auto& c = GetParam();
  const std::string once = format_localisation(c.input, c.cosmetic);
  EXPECT_EQ(once, c.output);
  EXPECT_EQ(format_localisation(once, c.cosmetic), c.again.value_or(once));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LocFormat,
    ::testing::Values(
        FormatCase{"NoHeaderUnchanged", "a:0 \"x\"\r\n  stray\n", "a:0 \"x\"\r\n  stray\n"},
        FormatCase{"EmptyUnchanged", "", ""},
        FormatCase{"BomAdded", "l_english:\n a:0 \"x\"", kBom + "l_english:\n\ta:0 \"x\"\n"},
        FormatCase{"BomHeaderOnlyUnchanged", kBom + "l_english:\n", kBom + "l_english:\n"},
        // The mark does not hide the header: the entries are formatted too.
        FormatCase{"BomHeaderFormatsEntries", kBom + "l_english:\n  a:1   \"x\"\n", kBom + "l_english:\n\ta:1 \"x\"\n"},
        FormatCase{"HeaderTrimmed", "  l_french:  \n", kBom + "l_french:\n"},
        // Lines before the header are kept, never dropped.
        FormatCase{"StrayLineBeforeHeaderKept", "stray text\n# c\n\nl_english:\n", kBom + "stray text\n# c\n\nl_english:\n"},
        FormatCase{"VersionAdded", "l_english:\n a: \"x\"\n b:\"y\"\n", kBom + "l_english:\n\ta:0 \"x\"\n\tb:0 \"y\"\n"},
        FormatCase{"BlanksInTextKept", "l_english:\n a:0  \"x  y\"\n", kBom + "l_english:\n\ta:0 \"x  y\"\n"},
        // The value's blanks stay as written even without a blank before the quote.
        FormatCase{"NoBlankBeforeQuote", "l_english:\n a:0\"x   y\"\n b:\"p  q\"\n",
                   kBom + "l_english:\n\ta:0 \"x   y\"\n\tb:0 \"p  q\"\n"},
        FormatCase{"TabBeforeQuote", "l_english:\n a:3\t\"x y\"\n", kBom + "l_english:\n\ta:3 \"x y\"\n"},
        FormatCase{"CommentAndBlankLines", "l_english:\n    # note\n   \n\n", kBom + "l_english:\n\t# note\n   \n\n"},
        FormatCase{"NoColonLine", "l_english:\n  just words  \n", kBom + "l_english:\n\tjust words\n"},
        // Not "a:0 ", which formatted again would become "a:0 0".
        FormatCase{"NothingAfterColon", "l_english:\n l_german:\n a:\t\n", kBom + "l_english:\n\tl_german:\n\ta:\n"},
        FormatCase{"TrailingComment", "l_english:\n a:0 \"x\"   # c  \n", kBom + "l_english:\n\ta:0 \"x\"   # c\n"},
        FormatCase{"CrLfBecomesLf", "l_english:\r\n a:0 \"x\"\r\n", kBom + "l_english:\n\ta:0 \"x\"\n"},
        // A value that runs over several lines is copied as it stands.
        FormatCase{"MultiLineValue", "l_english:\n a:0 \"one  \r\n   two: \"\n  b:0 \"y\"\n",
                   kBom + "l_english:\n\ta:0 \"one  \r\n   two: \"\n\tb:0 \"y\"\n"},
        // A carriage return alone ends a line, as the parser reads it; every
        // line end outside a value becomes a line feed.
        FormatCase{"BlankLineWithCarriageReturns", "l_english:\n \r\r\n a:0 \"x\"\n",
                   kBom + "l_english:\n \n\n\ta:0 \"x\"\n"},
        FormatCase{"BlankLineBeforeHeaderWithCarriageReturns", "\t\r\r\r\nl_english:\n",
                   kBom + "\t\n\n\nl_english:\n"},
        // Inner quotes belong to the value, which runs to the line's last quote.
        FormatCase{"InnerQuotesStayInTheValue", "l_english:\n a:0 \"say \"b:1 \"hi\" now\"  \n",
                   kBom + "l_english:\n\ta:0 \"say \"b:1 \"hi\" now\"\n"},
        FormatCase{"LoneCarriageReturnsEndLines", "l_english:\r a:0 \"x\"\r b:0 \"multi\rline\"\r",
                   kBom + "l_english:\n\ta:0 \"x\"\n\tb:0 \"multi\rline\"\r"},
        // An entry after a line ended by a carriage return alone, whose value
        // runs on: the value's lines stay as written.
        FormatCase{"ValueAfterALoneCarriageReturnRunsOn", "l_e:h\n\x12r\r2:0 \"|%\n#$\" 8;\n",
                   kBom + "l_e:h\n\t\x12r\n\t2:0 \"|%\n#$\" 8;\n"},
        FormatCase{"HeaderLineValueRunsOn", "l_english: k:0 \"a \r\nb\"\n", kBom + "l_english: k:0 \"a \r\nb\"\n"},
        // The carriage return ends the line: "key:" and the quote after it are
        // two lines, neither an entry, and the next entry stays one.
        FormatCase{"CarriageReturnAfterAColonEndsTheLine", "l_english:\n key:\r\"open\n b:0 \"y\"\n",
                   kBom + "l_english:\n\tkey:\n\t\"open\n\tb:0 \"y\"\n"},
        // Lines the parser does not read as entries are not turned into entries
        // (here one would replace the value of the first "a").
        FormatCase{"NonEntryLineKept", "l_english:\n a:0 \"x\"\n a :0 \"y\"\n a:\v \"z\"\n",
                   kBom + "l_english:\n\ta:0 \"x\"\n a :0 \"y\"\n a:\v \"z\"\n"},
        FormatCase{"EscapedQuoteInValue", "l_english:\n a:0 \"x \\\" y\"\n", kBom + "l_english:\n\ta:0 \"x \\\" y\"\n"},
        FormatCase{"CosmeticIndent",
                   "l_english:\n GER:0 \"G\"\n GER_DEF:0 \"the G\"\n GER_ADJ:0 \"Gn\"\n GERX:0 \"x\"\n GERX_desc:0 \"d\"\n",
                   kBom + "l_english:\n\tGER:0 \"G\"\n\t\tGER_DEF:0 \"the G\"\n\t\tGER_ADJ:0 \"Gn\"\n\tGERX:0 \"x\"\n\t\tGERX_desc:0 \"d\"\n",
                   true},
        FormatCase{"CosmeticOff", "l_english:\n GER:0 \"G\"\n GER_DEF:0 \"the G\"\n GER_ADJ:0 \"Gn\"\n",
                   kBom + "l_english:\n\tGER:0 \"G\"\n\tGER_DEF:0 \"the G\"\n\tGER_ADJ:0 \"Gn\"\n"},
        FormatCase{"CosmeticSuffixExact", "l_english:\n GER:0 \"G\"\n GER_def:0 \"g\"\n GER_DEF_X:0 \"h\"\n",
                   kBom + "l_english:\n\tGER:0 \"G\"\n\tGER_def:0 \"g\"\n\tGER_DEF_X:0 \"h\"\n", true}),
    [](const auto& info) { return info.param.name; });

struct CsvCase {
  std::string name;
  std::string input;
  std::string output;
  // The output formatted again, when that differs from the output.
  std::optional<std::string> again = std::nullopt;
};

class CsvFormat : public ::testing::TestWithParam<CsvCase> {};

TEST_P(CsvFormat, Formats) {
  const std::string once = format_csv(GetParam().input, ';');
  EXPECT_EQ(once, GetParam().output);
  EXPECT_EQ(format_csv(once, ';'), GetParam().again.value_or(once));
}

INSTANTIATE_TEST_SUITE_P(
    Tables, CsvFormat,
    ::testing::Values(CsvCase{"Align", "1;a;x\n100;bb;y", "1  ;a ;x\n100;bb;y"},
                      CsvCase{"CommentTrimmed", "   # head\n1;2\n", "# head\n1;2\n"},
                      CsvCase{"Empty", "", ""}, CsvCase{"OneLineFeed", "\n", ""},
                      CsvCase{"BlankLinesOnly", "\n \n\t", "\n\n"},
                      CsvCase{"BlankLinesOnlyFinalLineFeed", " \r\n\t\n\n", "\n\n\n"},
                      // Two blank lines join to one line feed, which is one empty line.
                      CsvCase{"TwoBlankLines", " \n ", "\n", ""}, CsvCase{"TrailingBlankLine", "a\n  ", "a\n"},
                      CsvCase{"FinalLineFeedKept", "a;b\r\n", "a;b\n"},
                      CsvCase{"ShortRowStaysShort", "1;2;3;4\n10;20\n", "1 ;2 ;3;4\n10;20\n"},
                      CsvCase{"ShortLastFieldPadded", "1;abc\n22;a\n", "1 ;abc\n22;a  \n"},
                      CsvCase{"BlankLineEmptied", "1;2\n   \n3;4", "1;2\n\n3;4"},
                      CsvCase{"FieldsTrimmed", " a ; b \n", "a;b\n"},
                      CsvCase{"WidthInCharacters", "\xC3\xA9;1\nab;2\n", "\xC3\xA9 ;1\nab;2\n"},
                      CsvCase{"CommentNotCounted", "#;;;;;;\n1;2\n", "#;;;;;;\n1;2\n"}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace qmk
