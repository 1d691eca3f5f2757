#include "features/rename/name_in_bytes.h"

#include <algorithm>
#include <cstdint>

#include "data/variable_reference.h"
#include "parser/grammar.h"
#include "rules/events.h"
#include "utils/ascii_case.h"
#include "utils/word_hashes.h"

namespace qmk {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// Whether the bytes at `at` continue the word before them.
bool continues_word(std::string_view bytes, std::size_t at) {
  return at > 0 && at < bytes.size() && is_word_byte(bytes[at - 1]) && is_word_byte(bytes[at]);
}

// Whether the `size` bytes at `at` are no part of a longer word.
bool stands_whole(std::string_view bytes, std::size_t at, std::size_t size) {
  return !continues_word(bytes, at) && !continues_word(bytes, at + size);
}

std::size_t find_ignoring_case(std::string_view bytes, std::string_view word, std::size_t from) {
  if (from > bytes.size()) return kNone;
  const auto same = [](char a, char b) { return ascii_lower_char(a) == ascii_lower_char(b); };
  const auto it = std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), word.begin(),
                              word.end(), same);
  return it == bytes.end() ? kNone : static_cast<std::size_t>(it - bytes.begin());
}

std::optional<std::string> whole_name(std::string_view bytes, std::string_view name) {
  for (std::size_t at = bytes.find(name); at != kNone; at = bytes.find(name, at + 1))
    if (stands_whole(bytes, at, name.size())) return std::string(name);
  return std::nullopt;
}

// Any spelling of the id that names the same event.
std::optional<std::string> event_id(std::string_view bytes, std::string_view id) {
  const auto parts = event_id_namespace(id);
  const auto number = parts ? event_id_number(parts->suffix) : std::nullopt;
  if (!number) {
    for (std::size_t at = find_ignoring_case(bytes, id, 0); at != kNone; at = find_ignoring_case(bytes, id, at + 1))
      if (stands_whole(bytes, at, id.size())) return std::string(bytes.substr(at, id.size()));
    return std::nullopt;
  }
  // The namespace and its ".", then "+" and digits up to the end of the word.
  const std::string_view prefix = id.substr(0, parts->namespace_part.size() + 1);
  for (std::size_t at = find_ignoring_case(bytes, prefix, 0); at != kNone;
       at = find_ignoring_case(bytes, prefix, at + 1)) {
    if (continues_word(bytes, at)) continue;
    const std::size_t suffix = at + prefix.size();
    std::size_t end = suffix < bytes.size() && bytes[suffix] == '+' ? suffix + 1 : suffix;
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
    if (end < bytes.size() && is_word_byte(bytes[end])) continue;
    if (event_id_number(bytes.substr(suffix, end - suffix)) == number) return std::string(bytes.substr(at, end - at));
  }
  return std::nullopt;
}

// A byte of a word of the script syntax; one above ASCII ends it.
bool token_byte(char c) {
  return static_cast<unsigned char>(c) < 0x80 && grammar::is_word_char(static_cast<char32_t>(c));
}

// Whether "=" follows `at` after blanks.
bool assigned_at(std::string_view bytes, std::size_t at) {
  at = bytes.find_first_not_of(" \t\r\n", at);
  return at != kNone && bytes[at] == '=';
}

// Whether `code` stands as a key (quoted or not) directly inside the block
// whose items begin at `at`.
bool key_in_block(std::string_view bytes, std::string_view code, std::size_t at) {
  int depth = 1;
  while (at < bytes.size()) {
    const char c = bytes[at];
    if (c == '#') {
      at = bytes.find('\n', at);
    } else if (c == '{') {
      ++depth;
      ++at;
    } else if (c == '}') {
      if (--depth == 0) return false;
      ++at;
    } else if (c == '"') {
      const std::size_t close = bytes.find('"', at + 1);
      if (close == kNone) return false;
      if (depth == 1 && bytes.substr(at + 1, close - at - 1) == code && assigned_at(bytes, close + 1)) return true;
      at = close + 1;
    } else {
      // At the start of a word, or of a byte no word holds.
      const std::size_t end = at + code.size();
      if (depth == 1 && bytes.substr(at).starts_with(code) && (end >= bytes.size() || !token_byte(bytes[end])) &&
          assigned_at(bytes, end))
        return true;
      if (token_byte(c)) {
        while (at < bytes.size() && token_byte(bytes[at])) ++at;
      } else {
        ++at;
      }
    }
  }
  return false;
}

// A colour code's definition: a key directly inside a "textcolors" block.
bool colour_key(std::string_view bytes, std::string_view code) {
  constexpr std::string_view kBlock = "textcolors";
  for (std::size_t at = bytes.find(kBlock); at != kNone; at = bytes.find(kBlock, at + 1)) {
    const std::size_t end = at + kBlock.size();
    if ((at > 0 && token_byte(bytes[at - 1])) || (end < bytes.size() && token_byte(bytes[end]))) continue;
    std::size_t open = bytes.find_first_not_of(" \t\r\n\"", end);
    if (open == kNone || bytes[open] != '=') continue;
    open = bytes.find_first_not_of(" \t\r\n", open + 1);
    if (open != kNone && bytes[open] == '{' && key_in_block(bytes, code, open + 1)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> name_in_bytes(std::string_view bytes, std::string_view name, RenameCategory category,
                                         bool localisation) {
  if (category == RenameCategory::Variables) name = variable_spelling(name).part;
  if (name.empty()) return std::nullopt;
  switch (category) {
    case RenameCategory::Events: return event_id(bytes, name);
    case RenameCategory::TextColors:
      if (!localisation) return colour_key(bytes, name) ? std::optional<std::string>(name) : std::nullopt;
      for (std::size_t at = bytes.find(name); at != kNone; at = bytes.find(name, at + 1))
        if (at > 0 && bytes[at - 1] == '\xA7') return std::string(name);
      return std::nullopt;
    default: return whole_name(bytes, name);
  }
}

}  // namespace qmk
