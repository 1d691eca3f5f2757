#pragma once

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "features/rename/rename_target.h"
#include "protocol/protocol_types.h"

namespace qmk {

class Backend;
struct SentState;

// What the search outside the workspace found.
struct OutsideSite {
  // The first file, by root order then path, that holds a site; none when
  // no file does.
  std::optional<std::string> file;
};

// Which script file of the game or of a dependency mod (a scan root outside
// `real_root`, the workspace's real root) that no later root replaces holds
// a site of the target by its family's rule set, or a use of a text key its
// rename renames, or which such localisation file's text reads that key
// ("$key$"): a rename could not edit it. The index's word lists name the few files that can; only those are
// read (open ones from their text in `sent`), on the blocking pool. A file a
// later root's file or open document replaces at the same place, or the
// workspace's replace_path, does not count. None when the search was
// cancelled or a task failed before the first file holding a site was known.
std::optional<OutsideSite> site_outside_workspace(Backend& backend, const SentState& sent, const RenameTarget& target,
                                                  const std::string& real_root, std::stop_token stop);

// Every site of the target's name (an idea's own text key, not its
// description's) in the script files that search reads: those of the roots
// outside `real_root` (every root without a workspace) that no later root
// replaces, open ones from their text in `sent`. By root order, then path;
// none when the search was cancelled or a task failed.
std::optional<std::vector<Location>> outside_name_sites(Backend& backend, const SentState& sent,
                                                        const RenameTarget& target,
                                                        const std::optional<std::string>& real_root,
                                                        std::stop_token stop);

}  // namespace qmk
