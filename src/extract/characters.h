#pragma once

#include <functional>
#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Every statement of a `characters` block, at any depth of the file, is one
// character, and so is every `generate_character` block (the shared
// characters of history/general); a later definition of a name replaces the
// earlier one.
void extract_characters(Items items, std::string_view text, std::string_view path,
                        ExtractorOutput<CharacterRecord>& out);

// Receives a character defined by its key: the statement and its name.
using CharacterDefinitionVisitor = std::function<void(const AstNode::Statement& definition, std::string_view name)>;

// The characters of a file defined by their keys, in file order: every
// statement of a `characters` block, at any depth of the file (a
// `generate_character` block names its character by a value).
void for_each_character_definition(Items items, std::string_view text, const CharacterDefinitionVisitor& visit);

// Reads the body of one character (or of one of its `instance` blocks) into
// `character`: localisation keys, portrait slots and roles.
void extract_character(Items items, std::string_view text, CharacterRecord& character);

}  // namespace qmk
