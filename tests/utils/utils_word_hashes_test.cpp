#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "utils/word_hashes.h"

namespace qmk {
namespace {

// A text can hold a name standing as a whole token only when it holds
// each of the name's words; a word is never found inside a longer one.
TEST(WordHashes, ATextHoldsTheWordsOfTheNamesItSpells) {
  struct Case {
    std::string_view text;
    std::string_view name;
    bool held;
  };
  const Case cases[] = {
      {"focus = { available = { t_called = yes } }", "t_called", true},
      {"focus = { available = { t_called_2 = yes } }", "t_called", false},
      {"x = { my_t_called = yes }", "t_called", false},
      {"country_event = { id = spr.1 }", "spr.1", true},
      {"country_event = { id = spr.12 }", "spr.1", false},
      {"news_event = spr_news.1", "spr.1", false},
      {"add_ideas = { a_idea\tb_idea }", "b_idea", true},
      {"name = \"two words\"", "two words", true},
      {"x = id\xC3\xA9" "e_x", "id\xC3\xA9" "e_x", true},
      {"x = y", ".", true},
      {"", "a", false},
  };
  for (const Case& c : cases) {
    const auto words = word_hashes(c.text);
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end())) << c.text;
    EXPECT_EQ(holds_words(words, word_hashes(c.name)), c.held) << c.text << " / " << c.name;
  }
}

}  // namespace
}  // namespace qmk
