#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qmk {

class Backend;
struct SentState;

// What the rename of an idea the workspace defines must refuse or also do.
struct IdeaRenameCheck {
  std::optional<std::string> refusal;  // why it cannot be renamed
  bool default_sprite = false;         // its default sprite goes with it
};

// Whether the idea `idea` can be renamed from the workspace (`real_root` its
// real root). Refused when a text key of it ("<idea>", "<idea>_desc") has
// its entries of a language only in the game's or a dependency's
// localisation, which the rename cannot edit: the idea would lose that
// text. Refused too when it has no picture and its default sprite
// ("GFX_idea_<idea>") is defined only there. Each refusal names the first
// such file by root order, then path, and the root it lies in. With no
// picture and the sprite defined in the workspace, the sprite goes with it.
// The workspace's open documents count as `sent` holds them.
IdeaRenameCheck check_idea_rename(Backend& backend, const SentState& sent, std::string_view idea,
                                  const std::string& real_root);

// Why the idea `idea` cannot take `new_name`: a text key of the new name is
// already defined in a localisation file of any language, of any root that
// the game reads it from (the workspace's open documents as `sent` holds
// them), or, when the idea has no picture, the new name's default sprite is
// already defined. Names the first such file by root order, then path.
// None when the name is free.
std::optional<std::string> idea_name_taken(Backend& backend, const SentState& sent, std::string_view idea,
                                           std::string_view new_name, const std::string& real_root);

}  // namespace qmk
