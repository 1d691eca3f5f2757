#include <gtest/gtest.h>

#include <string>

#include "utils/lower_key.h"

namespace qmk {
namespace {

TEST(LowerKey, FoldsOnlyAsciiUpperCase) {
  const std::string at_buffer_size = std::string(63, 'a') + "B";
  const std::string past_buffer_size = std::string(64, 'a') + "B";
  const struct {
    std::string key;
    std::string lower;
  } cases[] = {
      {"", ""},
      {"has_country_flag", "has_country_flag"},
      {"GER", "ger"},
      {"Has_Country_FLAG", "has_country_flag"},
      {"\xc3\x84_x", "\xc3\x84_x"},  // bytes outside A-Z stay
      {at_buffer_size, std::string(63, 'a') + "b"},
      {past_buffer_size, std::string(64, 'a') + "b"},
      {"abcdefgH", "abcdefgh"},
      {"abcdefghIjklmnop", "abcdefghijklmnop"},
      {"@[`{@[`{@[`{Z", "@[`{@[`{@[`{z"},  // neighbours of A-Z stay
      // Bytes whose low seven bits spell A-Z are not letters.
      {"\xc1\xda\xc1\xda\xc1\xda\xc1\xda\xc1", "\xc1\xda\xc1\xda\xc1\xda\xc1\xda\xc1"},
      {"\xc1\xda\xc1\xda\xc1\xda\xc1\xdaQ", "\xc1\xda\xc1\xda\xc1\xda\xc1\xdaq"},
  };
  for (const auto& c : cases) EXPECT_EQ(LowerKey(c.key).view(), c.lower) << c.key;
}

// Capitals at every position of keys of every length up to past two words, alone and in pairs.
TEST(LowerKey, FindsCapitalsAtEveryPosition) {
  for (std::size_t n = 1; n <= 20; ++n) {
    const std::string plain = std::string("a_b@c{d`e[f0g9h\xc1i\xdaj").substr(0, n);
    for (std::size_t first = 0; first < n; ++first) {
      for (std::size_t second = first; second < n; ++second) {
        std::string key = plain;
        key[first] = 'Z';
        key[second] = 'A';
        std::string want = plain;
        want[first] = 'z';
        want[second] = 'a';
        EXPECT_EQ(LowerKey(key).view(), want) << key;
      }
    }
    const LowerKey unchanged(plain);
    EXPECT_EQ(unchanged.view().data(), plain.data()) << plain;
  }
}

TEST(LowerKey, LowerCaseKeyIsNotCopied) {
  const std::string key = "already_lower";
  const LowerKey lower(key);
  EXPECT_EQ(lower.view().data(), key.data());
}

}  // namespace
}  // namespace qmk
