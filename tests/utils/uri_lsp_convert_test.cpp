/*
 * Checks how locations become the URIs and ranges sent over the language server protocol, where
 * columns count UTF-16 units rather than bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "parser/lsp_convert.h"
#include "utils/uri.h"

namespace qmk {
namespace {

struct RelatedCase {
  const char* location;
  const char* uri;
};

class RelatedInformation : public ::testing::TestWithParam<RelatedCase> {};

TEST_P(RelatedInformation, KeepsUrisAndConvertsPaths) {
  const RelatedLocation related{GetParam().location, LineColRange{2, 4, 2, 9}, "defined here"};
  const auto info = to_related_information(related);
  EXPECT_EQ(info.location.uri, GetParam().uri);
  EXPECT_EQ(info.location.range, (Range{{2, 4}, {2, 9}}));
  EXPECT_EQ(info.message, "defined here");
}

// A location that parses as a URI is kept unchanged. That includes "C:/mod/a.txt", whose "C" reads
// as a scheme, whereas the backslash in "C:\\a.txt" makes it a path to convert.
INSTANTIATE_TEST_SUITE_P(Locations, RelatedInformation,
                         ::testing::Values(RelatedCase{"file:///C%3A/a.txt", "file:///C%3A/a.txt"},
                                           RelatedCase{"C:\\a.txt", "file:///C%3A/a.txt"},
                                           RelatedCase{"C:/mod/a.txt", "C:/mod/a.txt"},
                                           RelatedCase{"/home/me/my mod/a.txt", "file:///home/me/my%20mod/a.txt"},
                                           RelatedCase{"file:///home/x.txt", "file:///home/x.txt"}));

TEST(LocationFromPath, AbsoluteUriAndUtf16Range) {
  const std::string text = "a = 1\n\xC3\xA9\xC3\xA9 = b\n";
  const LineIndex index(text);
  const auto location = location_from_path("/mod/./events/../a.txt", LineColRange{1, 4, 1, 9}, index);
  EXPECT_EQ(location.uri, "file:///mod/a.txt");
  EXPECT_EQ(location.range, (Range{{1, 2}, {1, 7}}));

  const auto relative = location_from_path("events/a b.txt", LineColRange{0, 0, 0, 1}, index);
  const std::string cwd = std::filesystem::current_path().generic_string();
  EXPECT_EQ(relative.uri, path_to_uri(cwd + "/events/a b.txt"));
}

}  // namespace
}  // namespace qmk
