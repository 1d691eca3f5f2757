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
};

// The whole-file fixes for the kinds of finding in `flags`, in their fixed
// order; a fix is left out when it has no edit. The edits of each fix are
// sorted and never overlap.
std::vector<CodeActionValue> whole_file_fixes(const FileFixFlags& flags, const FileFixInputs& inputs);

}  // namespace qmk
