#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "parser/ast.h"

namespace qmk {

// Deepest block nesting that is read; a deeper block is reported and its text skipped.
inline constexpr std::uint32_t kMaxBlockDepth = 256;

// Tree offsets are 32-bit: a longer text is read up to this many bytes, cut at a character start.
inline constexpr std::size_t kMaxScriptBytes = UINT32_MAX;

// Parses a whole script text (valid UTF-8) into its tree and syntax findings. Never fails.
ParsedFile parse_script(std::string_view text);
// The same, keeping the shared text itself as the tree's text when it can be
// read as it is (valid UTF-8, no byte-order mark, within the length limit).
ParsedFile parse_script(std::shared_ptr<const std::string> text);

// 0-based line and byte column of a byte offset.
std::pair<std::uint32_t, std::uint32_t> offset_to_line_col(std::string_view text, std::size_t offset);

}  // namespace qmk
