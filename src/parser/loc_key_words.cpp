/*
 * Gathers the key runs that end at a colon into one string, a line feed after each to keep
 * neighbours apart, and hashes it in one call.
 */
#include "parser/loc_key_words.h"

#include <string>

#include "parser/loc_parser.h"

namespace qmk {

std::vector<WordHash> loc_key_words(std::string_view text) {
  std::string keys;
  for (std::size_t i = 0; i < text.size();) {
    if (!is_loc_key_char(text[i])) {
      ++i;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && is_loc_key_char(text[i])) ++i;
    if (i < text.size() && text[i] == ':') {
      keys.append(text.substr(start, i - start));
      keys.push_back('\n');
    }
  }
  return word_hashes(keys);
}

}  // namespace qmk
