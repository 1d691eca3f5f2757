#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "features/code_actions/code_action_types.h"
#include "features/code_actions/key_fixes.h"
#include "features/code_actions/quick_fixes.h"
#include "parser/ast.h"
#include "protocol/json.h"

namespace qmk {

// The parse of the request's document, made from its current text when
// needed; null when the document is not open or the parse failed.
using DocumentParseSource = std::function<std::shared_ptr<const ParsedFile>()>;

// What one code-action request reads.
struct CodeActionRequest {
  std::string_view uri;
  std::string_view file_path;  // the document's file path, or empty
  const Json& diagnostics;     // the context's list as received
  DocumentTextSource text;
  DocumentParseSource parse;
  UnitTypeSpelling unit_types;
  DefinedName defined_name = {};
};

// The quick fixes of the diagnostics, in their order, then the whole-file
// fixes for the kinds of finding met. Never fails; empty when nothing applies.
std::vector<CodeActionValue> compute_code_actions(const CodeActionRequest& request);

}  // namespace qmk
