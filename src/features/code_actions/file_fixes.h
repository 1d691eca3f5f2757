#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "features/code_actions/code_action_types.h"
#include "features/code_actions/key_fixes.h"
#include "features/code_actions/quick_fixes.h"
#include "parser/ast.h"
#include "protocol/json.h"

namespace qmk {

// What the whole-file fixes read besides the flags.
struct FileFixInputs {
  std::string_view uri;
  std::string_view file_path;                  // the document's file path, or empty
  DocumentTextSource text;                      // looked up afresh for each fix
  std::shared_ptr<const ParsedFile> parse;      // null when the document has none
  const Json& diagnostics;                      // the request's list, for the unit-type names
  const UnitTypeSpelling& unit_types;
  DefinedName defined_name;                     // empty: no name is known as defined
};

// The whole-file fixes for the kinds of finding in `flags`, in their fixed
// order; a fix is left out when it has no edit. Each fix runs its
// computations one after another over the text the one before left, so one
// application settles every finding it answers; its edits are the difference
// of the two texts: sorted, never overlapping, and never inside a comment.
std::vector<CodeActionValue> whole_file_fixes(const FileFixFlags& flags, const FileFixInputs& inputs);

}  // namespace qmk
