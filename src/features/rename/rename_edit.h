#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "utils/text_position.h"

namespace qmk {

// One replacement sent to the editor: a protocol range (UTF-16 columns) and its new text.
struct RenameEdit {
  Range range;
  std::string new_text;
  friend bool operator==(const RenameEdit&, const RenameEdit&) = default;
};

// How a file already holds the name a rename would write: not at all, at
// sites that only read it (a variable's), or at sites that name it.
enum class NewNameUse : std::uint8_t { None, Read, Named };

// Why a file on disk went unsearched though it may hold a site: it (or a
// folder holding files) cannot be read, or it is not UTF-8 and its bytes
// hold the old or the new name.
enum class UnreadFile : std::uint8_t { None, Unreadable, NotUtf8WithOldName, NotUtf8WithNewName };

// The edits of one file, under the URI the editor knows it by; `unwritable`
// when the new name cannot be written at one of the file's sites;
// `unknown_call`, the first edited call of a scripted effect or trigger
// standing in a block whose kind is unknown; `unread`, why a file on disk
// went unsearched, and `held`, of one not UTF-8, the name as its bytes
// spell it.
struct FileRenameEdits {
  std::string uri;
  std::vector<RenameEdit> edits;
  bool unwritable = false;
  NewNameUse new_name = NewNameUse::None;
  std::optional<Range> unknown_call = std::nullopt;
  UnreadFile unread = UnreadFile::None;
  std::string held{};
};

}  // namespace qmk
