#pragma once

#include <memory>
#include <stop_token>
#include <string_view>
#include <vector>

#include "features/rename/rename_edit.h"
#include "lsp/document_revisions.h"
#include "lsp/jsonrpc.h"
#include "protocol/json.h"
#include "protocol/protocol_types.h"

namespace qmk {

class Backend;

// textDocument/prepareRename: {range, placeholder} of the name under the
// position (UTF-16 columns) when it names a renamable definition or refers
// to one; null anywhere else or when cancelled; an error when a definition
// of it lies outside the workspace, it is a variable the game fills, or a
// file outside the workspace that the workspace does not replace names the
// variable or holds a site of the name (files read on the blocking pool).
HandlerResult prepare_rename(Backend& backend, std::string_view uri, Position position, std::stop_token stop = {});
// The same on the state taken when the request came: the open documents'
// texts as sent, and the index once the changes of that state still in
// their edit pause are written to it. The error ContentModified, and no
// range, when a message after it changed the document or the index.
HandlerResult prepare_rename(Backend& backend, std::shared_ptr<const SentState> sent, std::string_view uri,
                             Position position, std::stop_token stop);

// textDocument/rename: {"changes": {uri: [edit, ...]}} with one edit list per
// real file under the workspace's real root, open files read from their
// editor text; null where prepareRename answers null, when nothing changes
// or the request is cancelled. An error, and no edit, when prepareRename
// answers one, when the new name cannot be written at one of its sites,
// when it cannot name the family's definition (a variable's: only letters,
// digits and "_", never a scope), or when a file of any root already
// defines it (of a variable: sets or reads it). Files are read on the
// blocking pool.
HandlerResult rename_symbol(Backend& backend, std::string_view uri, Position position, std::string_view new_name,
                            std::stop_token stop);
// The same on the state taken when the request came, as prepareRename reads
// it. The edits are computed
// on the open documents' texts as sent; the error ContentModified, and no
// edit, when a message after it changed the request's document, a file it
// edits or the index. Where the client takes versioned documentChanges, the
// answer carries them, each with the version its edits were computed on
// (null for a file that is not open).
HandlerResult rename_symbol(Backend& backend, std::shared_ptr<const SentState> sent, std::string_view uri,
                            Position position, std::string_view new_name, std::stop_token stop);

// The protocol form of the edits: a workspace edit with only "changes".
Json workspace_edit_json(const std::vector<FileRenameEdits>& files);
// A workspace edit with only "documentChanges": one text-document edit per
// file, with the version of its text in `sent` (null when it is not open there).
Json versioned_workspace_edit_json(const std::vector<FileRenameEdits>& files, const SentState& sent);

}  // namespace qmk
