#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "index/document_identity.h"

namespace qmk {

// Where a script lies, as far as the values it reads as text keys go.
struct TextKeyFile {
  bool scripted_localisation = false;  // below common/scripted_localisation
  bool names_objects = false;          // a .gfx, .gui or .asset file: "name" names a sprite or a window
};

// The place of the file at `relative_path`, its path below its scan root
// (the whole path when it lies under no root).
TextKeyFile text_key_file_at(std::string_view relative_path);
// The place of a checked document.
TextKeyFile text_key_file(const DocumentIdentity& document);

// How the game reads the value of a statement's key (as written, quotes
// kept): as a text key the missing-key check reports (title, name, desc,
// text), as one it leaves alone (tooltips, a localised tooltip's key, an
// autonomy change's text, a company's name key, where the game writes
// literal or undefined texts too; and the other texts the game reads by key,
// such as a decision's cost text, a state's or a party's new name, an
// interface button's text and tooltips), or not as one. A rename of a text
// key edits the values of both kinds.
enum class TextKeyValue : std::uint8_t { None, Checked, Unchecked };
TextKeyValue text_key_value(std::string_view key, TextKeyFile file);

// The keys whose values are Checked in `file`, lower case, for a rule's interest.
std::span<const std::string_view> checked_text_key_keys(TextKeyFile file);

}  // namespace qmk
