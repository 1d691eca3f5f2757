#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "extract/name_site.h"
#include "features/rename/rename_category.h"
#include "parser/ast.h"

namespace qmk {

// A rule set: walks the parse of the file at `path` (below its root; a
// whole path for a file under no root, empty when unknown) and appends every
// site of `old_name` it recognises. The path tells which definitions the
// file holds.
using ReferenceRules = void (*)(const ParsedFile& file, std::string_view path, std::string_view old_name,
                                std::vector<NameSite>& sites);

// Scripted effect definitions and calls: keys named like the old name, but
// the places where a key names something else (`scripted_call_sites`).
void visit_key_references(const ParsedFile& file, std::string_view path, std::string_view old_name,
                          std::vector<NameSite>& sites);
// Scripted trigger definitions and calls, as scripted effects', and the
// values that name one ("seller_trigger", a relation rule override's
// "trigger").
void visit_scripted_trigger_references(const ParsedFile& file, std::string_view path, std::string_view old_name,
                                       std::vector<NameSite>& sites);
// Idea definitions (in a file of ideas, where the index reads them), the
// weights of an AI strategy plan's ideas, and the idea effects and
// triggers, lists included.
void visit_idea_references(const ParsedFile& file, std::string_view path, std::string_view old_name,
                           std::vector<NameSite>& sites);
// Event definitions and calls, in block and plain-value form, of any
// spelling of the old id (`same_event_id`).
void visit_event_references(const ParsedFile& file, std::string_view path, std::string_view old_name,
                            std::vector<NameSite>& sites);
// The keys whose blocks or values hold every event site: a file holding
// none of them names no event.
std::span<const std::string_view> event_site_keys();
// Leader ability definitions and their effects and triggers.
void visit_ability_references(const ParsedFile& file, std::string_view path, std::string_view old_name,
                              std::vector<NameSite>& sites);
// Whether the game reads the value of `key` (any letter case) as a character.
bool is_character_key(std::string_view key);
// Character definitions, the character effects and triggers, the parameters
// of localised tooltips and the values of variable operations.
void visit_character_references(const ParsedFile& file, std::string_view path, std::string_view old_name,
                                std::vector<NameSite>& sites);
// Colour codes defined directly inside a "textcolors" block of an interface file.
void visit_color_code_definitions(const ParsedFile& file, std::string_view path, std::string_view old_name,
                                  std::vector<NameSite>& sites);

// The rule set of a family's script files; for text colours, the one of
// their interface definitions (their uses in localisation texts are not
// found in trees).
ReferenceRules reference_rules_for(RenameCategory category);

}  // namespace qmk
