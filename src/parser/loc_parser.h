#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>
#include <absl/hash/hash.h>

#include "utils/shared_str.h"
#include "parser/finding.h"
#include "utils/line_col_range.h"

namespace qmk {

// The accepted language headers, in the order the unknown-language message lists them.
inline constexpr std::array<std::string_view, 10> LANGUAGE_HEADERS = {
    "l_english", "l_braz_por", "l_french",   "l_german",       "l_polish",
    "l_russian", "l_spanish",  "l_japanese", "l_simp_chinese", "l_korean",
};

// One localisation entry; also the index's layer record of a localisation key.
struct LocEntry {
  std::string text;                    // as written between the quotes, escapes kept
  std::optional<std::string> version;  // digits right after the key's colon
  SharedStr key;
  SharedStr file;
  LineColRange key_range;
  std::optional<LineColRange> version_range;
  std::uint32_t text_column = 0;  // byte column just after the opening quote
};

struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return absl::Hash<std::string_view>{}(s); }
};

struct TextEq {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const { return a == b; }
};

struct LocFile {
  std::vector<Finding> findings;  // header finding first, then unescaped quotes by line
  absl::flat_hash_map<SharedStr, LocEntry, TextHash, TextEq> entries;
  std::optional<std::string> language;
};

// A token at a known place in a text.
struct LocToken {
  std::uint32_t line = 0;
  std::uint32_t column = 0;  // byte column
  std::string_view text;
};

// Whether a byte may stand in an entry's key: ASCII letters and digits, "_", "." and "-".
bool is_loc_key_char(char c);
// Whether `text` reads as a whole entry key: one or more key bytes.
bool is_loc_key(std::string_view text);

// The token's range on its line; the end adds its character count.
LineColRange loc_span_range(const LocToken& token);

// Reads a localisation text (UTF-8, optional byte-order mark). Never fails:
// lines that are not entries are skipped. `file` is stored in every entry.
LocFile parse_localisation(std::string_view text, std::string_view file);

// Warnings for double quotes inside a line's value that are not escaped.
std::vector<Finding> check_unescaped_quotes(std::string_view text);

// The "unnecessary_version" hint of an entry written with a version number.
std::optional<Finding> version_hint(const LocEntry& entry);

}  // namespace qmk
