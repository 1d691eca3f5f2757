#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "features/rename/rename_edit.h"
#include "parser/ast.h"

namespace qmk {

// The sprite an idea without a picture shows: "GFX_idea_<idea>".
std::string idea_default_sprite(std::string_view idea);

// The edits that give the idea `new_idea` the default sprite of `old_idea`
// in a parsed script, interface or sprite file (`relative_path` below its
// root; `text` the text parsed, a byte-order mark included): each value
// that names that sprite (its definition's name among them), and in an idea
// file a picture that names it by the idea's name ("old_idea" or
// "idea_old_idea"), each written again with the new name. In position order.
std::vector<RenameEdit> idea_sprite_edits(std::string_view text, const ParsedFile& parse,
                                          std::string_view relative_path, std::string_view old_idea,
                                          std::string_view new_idea);

}  // namespace qmk
