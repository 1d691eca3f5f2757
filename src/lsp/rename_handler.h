#pragma once

#include <stop_token>
#include <string_view>
#include <vector>

#include "features/rename/rename_edit.h"
#include "protocol/json.h"
#include "protocol/protocol_types.h"

namespace qmk {

class Backend;

// textDocument/prepareRename: the range of the definition under the
// position (UTF-16 columns) as a bare range; null when there is none.
Json prepare_rename(Backend& backend, std::string_view uri, Position position);

// textDocument/rename: {"changes": {uri: [edit, ...]}} with one edit list per
// file under the workspace root, open files read from their editor text;
// null when the definition is not renamed or nothing changes. Files are read
// on the blocking pool; a cancelled request answers null.
Json rename_symbol(Backend& backend, std::string_view uri, Position position, std::string_view new_name,
                   std::stop_token stop);

// The protocol form of the edits: a workspace edit with only "changes".
Json workspace_edit_json(const std::vector<FileRenameEdits>& files);

}  // namespace qmk
