#pragma once

#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "features/rename/rename_edit.h"
#include "features/rename/rename_target.h"
#include "features/rename/workspace_rename.h"
#include "protocol/protocol_types.h"

namespace qmk {

class Backend;
struct SentState;

// The name a rename starts from, and where the editor shows it.
struct TargetHit {
  RenameTarget target;
  Range range;  // the name under the cursor, in the editor's terms
};

// The renamable name under the position of the document at `uri` (its text
// as sent, else the disk's): a definition's name or a site of it. In a
// localisation or interface file only a variable's "[?...]" is one, and in
// a localisation file a colour code's use. None when the position names none.
std::optional<TargetHit> target_at(Backend& backend, const SentState& sent, std::string_view uri, Position position);

// The name the editor shows and the user replaces: of a variable, its own
// part ("x" of "global.x").
std::string_view shown_name(const RenameTarget& target);

// The workspace root with its links resolved; none without a workspace.
std::optional<std::string> real_workspace_root(Backend& backend);

// What a rename reads: its files, and the folders of the root its walk
// cannot list or enter (file keys below the real root).
struct RenameFiles {
  std::vector<RenameSource> sources;
  std::vector<std::string> unlisted;
};

// The files a rename of `category` visits, one per real file whose real
// path lies under the workspace's real root: open documents from their
// editor text, then every other file of the root from disk, of the
// extensions the family's names stand in.
RenameFiles rename_sources(Backend& backend, const SentState& sent, const std::string& root,
                           const std::string& real_root, RenameCategory category, std::stop_token stop);

// Runs the walk of `request` over `sources` on the blocking pool; none when
// it was cancelled or a task failed.
std::optional<std::vector<FileRenameEdits>> walk_on_blocking_pool(Backend& backend,
                                                                  std::shared_ptr<const std::vector<RenameSource>> sources,
                                                                  std::shared_ptr<const RenameRequest> request,
                                                                  std::stop_token stop);

// The workspace's sites of `target` as its rename reads and edits them: the
// same files, texts and rule sets, the name's own sites only (an idea's own
// text key, not its description's or its sprite). Each location is the
// name's range (`name_range`). None when there is no workspace, or the walk
// was cancelled or failed.
std::optional<std::vector<Location>> workspace_name_sites(Backend& backend, const SentState& sent,
                                                          const RenameTarget& target, std::stop_token stop);

}  // namespace qmk
