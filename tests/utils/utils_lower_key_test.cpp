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

TEST(LowerKey, LowerCaseKeyIsNotCopied) {
  const std::string key = "already_lower";
  const LowerKey lower(key);
  EXPECT_EQ(lower.view().data(), key.data());
}

}  // namespace
}  // namespace qmk
