/*
 * Pins down the conversions between file paths and file URIs, together with the percent coding,
 * URI parsing, path comparison and file keys that go with them. Many of the tests are tables of
 * literal strings run through one parameterized body, so a new case is usually one more row. Where
 * the result depends on the working folder, the expected value is built at run time from the
 * current path. The last test needs a real folder tree with a link in it, because file keys are
 * resolved against the disk.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "utils/paths.h"
#include "utils/uri.h"
#include "support/temp_tree.h"

namespace qmk {
namespace {

// `back` is kept apart from `path` because the round trip normalizes: "c:\\a\\b.txt" comes back as
// "C:/a/b.txt", with forward slashes and an upper-case drive letter.
struct UriCase {
  const char* path;
  const char* uri;
  const char* back;  // what uri_to_path gives for `uri`
};

class PathUriRoundTrip : public ::testing::TestWithParam<UriCase> {};

TEST_P(PathUriRoundTrip, BothDirections) {
  const auto& c = GetParam();
  const auto uri = path_to_uri(c.path);
  // Stops the test here on an empty result, since the lines below dereference it.
  ASSERT_TRUE(uri.has_value());
  EXPECT_EQ(*uri, c.uri);
  const auto back = uri_to_path(*uri);
  ASSERT_TRUE(back.path.has_value()) << back.error;
  EXPECT_EQ(*back.path, c.back);
  // What path_to_uri writes must also pass the strict parser, which refuses raw spaces and raw
  // non-ASCII bytes; a character left unescaped by mistake shows up here.
  EXPECT_TRUE(parse_uri(*uri).has_value());
}

// In these rows only letters, digits, "-", ".", "_", "~" and the "/" separators stay raw. Other
// characters are escaped byte by byte, so the two-byte "\xC3\xA9" becomes "%C3%A9", and the colon
// of a drive becomes "%3A". The network path "\\\\srv\\share" has an empty host in its URI: two
// slashes open the host and three more precede "srv", which lets the way back restore "//srv".
INSTANTIATE_TEST_SUITE_P(
    Paths, PathUriRoundTrip,
    ::testing::Values(
        UriCase{"/home/me/mod/events/a.txt", "file:///home/me/mod/events/a.txt", "/home/me/mod/events/a.txt"},
        UriCase{"/home/me/my mod/a b.txt", "file:///home/me/my%20mod/a%20b.txt", "/home/me/my mod/a b.txt"},
        UriCase{"/m/100%/#1?.txt", "file:///m/100%25/%231%3F.txt", "/m/100%/#1?.txt"},
        UriCase{"/m/caf\xC3\xA9/\xE6\x97\xA5.yml", "file:///m/caf%C3%A9/%E6%97%A5.yml", "/m/caf\xC3\xA9/\xE6\x97\xA5.yml"},
        UriCase{"/m/a+b,c;d=e@f[g]{h}!$&'()*`^|\"<>.txt",
                "file:///m/a%2Bb%2Cc%3Bd%3De%40f%5Bg%5D%7Bh%7D%21%24%26%27%28%29%2A%60%5E%7C%22%3C%3E.txt",
                "/m/a+b,c;d=e@f[g]{h}!$&'()*`^|\"<>.txt"},
        UriCase{"/m/a-b_c.d~e", "file:///m/a-b_c.d~e", "/m/a-b_c.d~e"},
        UriCase{"c:\\a\\b.txt", "file:///C%3A/a/b.txt", "C:/a/b.txt"},
        UriCase{"C:\\Users\\me\\mod\\events\\a b.txt", "file:///C%3A/Users/me/mod/events/a%20b.txt",
                "C:/Users/me/mod/events/a b.txt"},
        UriCase{"D:/mod/x.yml", "file:///D%3A/mod/x.yml", "D:/mod/x.yml"},
        UriCase{"\\\\srv\\share\\a.txt", "file://///srv/share/a.txt", "//srv/share/a.txt"},
        UriCase{"/m/tab\there", "file:///m/tab%09here", "/m/tab\there"}));

TEST(PathToUri, RelativePathJoinsCurrentFolder) {
  const auto cwd = std::filesystem::current_path().generic_string();
  // The expected value goes through path_to_uri too, so the test also holds in a working folder
  // whose name needs escapes.
  const auto expected = path_to_uri(cwd + "/events/a.txt");
  // Without this check, two empty results would compare equal and the test would pass on nothing.
  ASSERT_TRUE(expected.has_value());
  EXPECT_EQ(path_to_uri("events/a.txt"), expected);
  EXPECT_EQ(path_to_uri("events\\a.txt"), expected);
  EXPECT_EQ(path_to_uri("./x/../events/a.txt"), expected);
}

// Dot segments of an absolute path stay as written, unlike those of a relative path, which are
// folded when it is joined to the current folder. An empty path gives no URI rather than the
// current folder's.
TEST(PathToUri, AbsolutePathKeepsItsSegments) {
  EXPECT_EQ(path_to_uri("/a/./b/../c.txt"), "file:///a/./b/../c.txt");
  EXPECT_EQ(path_to_uri(""), std::nullopt);
}

// The byte 0xFF cannot occur in UTF-8, so U+FFFD takes its place and its three bytes are escaped.
// Such a URI no longer leads back to the original file name.
TEST(PathToUri, InvalidUtf8BecomesReplacementCharacter) {
  EXPECT_EQ(path_to_uri("/m/\xFF.txt"), "file:///m/%EF%BF%BD.txt");
}

// `error_part` is only a piece of the message, so the wording around it can change without
// breaking the rows.
struct BadUri {
  const char* uri;
  const char* error_part;
};

class UriToPathErrors : public ::testing::TestWithParam<BadUri> {};

TEST_P(UriToPathErrors, ReportsWithoutPath) {
  const auto result = uri_to_path(GetParam().uri);
  EXPECT_FALSE(result.path.has_value());
  EXPECT_NE(result.error.find(GetParam().error_part), std::string::npos) << result.error;
}

// "%2" and "%" end before their two hex digits, and "%zz" has none. "%00" is a well-formed escape
// but is refused for the byte it yields, which would end the path early in a C string.
INSTANTIATE_TEST_SUITE_P(Errors, UriToPathErrors,
                         ::testing::Values(BadUri{"http://example.com/a.txt", "not a file URI"},
                                           BadUri{"untitled:Untitled-1", "not a file URI"},
                                           BadUri{"/home/me/a.txt", "not a file URI"},
                                           BadUri{"", "not a file URI"},
                                           BadUri{"file:///a%2", "percent"},
                                           BadUri{"file:///a%", "percent"},
                                           BadUri{"file:///a%zz.txt", "percent"},
                                           BadUri{"file:///a%00b", "NUL"},
                                           BadUri{"file://", "no path"}));

struct GoodUri {
  const char* uri;
  const char* path;
};

class UriToPathForms : public ::testing::TestWithParam<GoodUri> {};

TEST_P(UriToPathForms, Decodes) {
  const auto result = uri_to_path(GetParam().uri);
  ASSERT_TRUE(result.path.has_value()) << result.error;
  EXPECT_EQ(*result.path, GetParam().path);
}

// The scheme is matched without regard to case, and "localhost" counts as no host, while another
// host becomes the start of a "//server" path. The path ends at the first "?" or "#", whichever
// comes first, so in "#frag?x=1" the "?" is merely part of the fragment.
INSTANTIATE_TEST_SUITE_P(Forms, UriToPathForms,
                         ::testing::Values(GoodUri{"FILE:///tmp/a.txt", "/tmp/a.txt"},
                                           GoodUri{"file://localhost/tmp/a.txt", "/tmp/a.txt"},
                                           GoodUri{"file:///c%3a/x/y.txt", "C:/x/y.txt"},
                                           GoodUri{"file:///c:/x/y.txt", "C:/x/y.txt"},
                                           GoodUri{"file://server/share/a.txt", "//server/share/a.txt"},
                                           GoodUri{"file:///tmp/a.txt?x=1#frag", "/tmp/a.txt"},
                                           GoodUri{"file:///tmp/a.txt#frag?x=1", "/tmp/a.txt"},
                                           GoodUri{"file:/tmp/a.txt", "/tmp/a.txt"}));

struct ParseCase {
  const char* text;
  bool is_uri;
};

class UriParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(UriParse, AcceptsOnlyUrisWithScheme) { EXPECT_EQ(parse_uri(GetParam().text).has_value(), GetParam().is_uri); }

// "C:/mod/a.txt" passes because "C" is a valid one-letter scheme, so a true result does not rule
// out a drive path. "C:\\a.txt" fails on its backslash, and "1abc:x" because a scheme must begin
// with a letter.
INSTANTIATE_TEST_SUITE_P(Texts, UriParse,
                         ::testing::Values(ParseCase{"file:///C%3A/a.txt", true}, ParseCase{"C:/mod/a.txt", true},
                                           ParseCase{"https://x.org/a?b=c#d", true},
                                           ParseCase{"untitled:Untitled-1", true}, ParseCase{"C:\\a.txt", false},
                                           ParseCase{"/home/a.txt", false}, ParseCase{"events/a.txt", false},
                                           ParseCase{"file:///a b.txt", false}, ParseCase{"file:///a%2", false},
                                           ParseCase{"file:///caf\xC3\xA9", false}, ParseCase{"1abc:x", false},
                                           ParseCase{"", false}));

TEST(PercentCoding, DecodeReversesEncode) {
  std::string all;
  // Byte 0 is left out. Bytes from 128 up become negative where char is signed, so the round trip
  // also covers the encoder's handling of those.
  for (int b = 1; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(percent_decode(percent_encode_path(all)), all);
}

// One malformed escape voids the whole text: "%41%" gives nothing, not "A". In "%%41" the first
// "%" would need "%4" as its digits, so it fails rather than standing for a plain percent sign.
TEST(PercentCoding, DecodeEscapesAndMalformedOnes) {
  const struct {
    const char* text;
    std::optional<std::string> decoded;
  } cases[] = {
      {"", ""},
      {"plain/path.txt", "plain/path.txt"},
      {"%41", "A"},
      {"a%41b%42c", "aAbBc"},
      {"%2f%2F", "//"},
      {"%41%", std::nullopt},
      {"%4", std::nullopt},
      {"x%", std::nullopt},
      {"%%41", std::nullopt},
      {"%4g", std::nullopt},
      {"a%zzb", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.text), c.decoded) << c.text;
}

struct UnderCase {
  const char* root;
  const char* path;
  bool under;
};

class PathUnder : public ::testing::TestWithParam<UnderCase> {};

TEST_P(PathUnder, WholeComponents) {
  EXPECT_EQ(path_is_under(GetParam().root, GetParam().path), GetParam().under);
}

// "/game_mod" starts with the letters of "/game" but goes on with "_" instead of a separator, so
// it is not under it. A root is under itself, a trailing slash on the root changes nothing,
// backslashes separate like slashes, and case counts. An empty root holds nothing.
INSTANTIATE_TEST_SUITE_P(Roots, PathUnder,
                         ::testing::Values(UnderCase{"/game", "/game/map/x.csv", true},
                                           UnderCase{"/game", "/game", true},
                                           UnderCase{"/game/", "/game/map", true},
                                           UnderCase{"/game", "/game_mod/map/x.csv", false},
                                           UnderCase{"/game", "/other/game/map/x.csv", false},
                                           UnderCase{"C:/game", "C:\\game\\map\\x.csv", true},
                                           UnderCase{"/Game", "/game/x", false}, UnderCase{"/", "/x", true},
                                           UnderCase{"", "/x", false}));

// Unlike path_to_uri, full_path folds dots in absolute paths too. A drive path counts as absolute
// on this platform as well, so the current folder is not put before it.
TEST(FullPath, ResolvesRelativeAndDots) {
  const auto cwd = std::filesystem::current_path().generic_string();
  EXPECT_EQ(full_path("a/../b/./c.txt"), cwd + "/b/c.txt");
  EXPECT_EQ(full_path("/x/y/../z"), "/x/z");
  EXPECT_EQ(full_path("C:\\mod\\a.txt"), "C:/mod/a.txt");
}

// Every spelling of one file gives its one key; URIs that name no file of
// this machine by an absolute path give none.
TEST(FileKeyOfUri, OneKeyPerFileAndNoneForOtherMachinesOrRelativePaths) {
  test::TempTree tree;
  tree.write("real/events/a.txt", "x\n");
  std::filesystem::create_directory_symlink(tree.path("real"), tree.path("link"));
  const std::string key = tree.key() + "/real/events/a.txt";
  // The key goes into the URIs unescaped, so the tree's folder must have no "%", "?" or "#" in its
  // name.
  const std::string root = "file://" + tree.key();
  // The rows reach one file directly, through the link, through dot segments, through an escaped
  // letter and through "localhost". "gone.txt" does not exist, yet the link above it is still
  // resolved, so a missing file gets the key it would have once created. Surplus ".." steps stop
  // at the root.
  const struct {
    std::string uri;
    std::optional<std::string> want;
  } cases[] = {
      {root + "/real/events/a.txt", key},
      {root + "/link/events/a.txt", key},
      {root + "/link/events/../events/./a.txt", key},
      {root + "/link/%65vents/a.txt", key},
      {"file://localhost" + tree.key() + "/link/events/a.txt", key},
      {root + "/link/events/gone.txt", tree.key() + "/real/events/gone.txt"},
      {root + "/real/../../../../../../../../etc/passwd", "/etc/passwd"},
      {"file:events/a.txt", std::nullopt},
      {"file:./real/events/a.txt", std::nullopt},
      {"file://otherhost" + tree.key() + "/real/events/a.txt", std::nullopt},
      {"file:///C:/mod/events/a.txt", std::nullopt},
      {"untitled:Untitled-1", std::nullopt},
      {"file:///mod/%zz.txt", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(file_key_of_uri(c.uri), c.want) << c.uri;
}

}  // namespace
}  // namespace qmk
