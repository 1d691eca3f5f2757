#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "extract/extractor_kernel.h"
#include "index/records.h"
#include "parser/ast.h"

namespace qmk {

// One record per sprite block (a key ending in "spritetype", any case, with a
// plain block holding a "name" and a "texturefile"), at any depth.
void extract_sprite_types(Items items, std::string_view text, std::string_view path,
                          ExtractorOutput<SpriteRecord>& out);

// "Failed to parse GFX file {path} at {line}:{column}: {message}" for one
// syntax finding (0-based line, byte column; no line feed).
std::string gfx_parse_failure_line(std::string_view path, const ParseError& error);

// Parses one interface file, adds its sprites to `out` and returns the
// failure line of each of its syntax findings that lost part of the file, in
// order (a block left open at the end or a closing brace too many loses
// nothing). The tree is dropped before it returns.
std::vector<std::string> parse_sprite_file(std::string_view path, std::string text,
                                           ExtractorOutput<SpriteRecord>& out);

}  // namespace qmk
