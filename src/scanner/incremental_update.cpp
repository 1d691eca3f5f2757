#include "scanner/incremental_update.h"

#include "utils/paths.h"

namespace qmk {

void update_index_for_document(SymbolIndex&, std::string_view, std::string_view,
                               const std::shared_ptr<const ParsedFile>&) {
  // Filled in by the incremental re-indexer.
}

SharedStr normalize_path_key(std::string_view path) { return SharedStr(to_forward_slashes(path)); }

}  // namespace qmk
