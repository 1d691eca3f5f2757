/*
 * Answers a request with one list, the fixes of single diagnostics followed by those for the whole
 * file.
 */
#include "features/code_actions/code_action_request.h"

#include <utility>

#include "features/code_actions/file_fixes.h"

namespace qmk {

std::vector<CodeActionValue> compute_code_actions(const CodeActionRequest& request) {
  FileFixFlags flags;
  // Must run before whole_file_fixes, which picks its fixes by these flags.
  std::vector<CodeActionValue> actions = single_diagnostic_fixes(request.diagnostics, request.text, flags);
  // Calling an empty parse source would throw, so it counts as no parse.
  const FileFixInputs inputs{request.uri,        request.file_path,  request.text,
                             request.parse ? request.parse() : nullptr, request.diagnostics,
                             request.unit_types, request.defined_name};
  std::vector<CodeActionValue> file_fixes = whole_file_fixes(flags, inputs);
  actions.insert(actions.end(), std::make_move_iterator(file_fixes.begin()), std::make_move_iterator(file_fixes.end()));
  return actions;
}

}  // namespace qmk
