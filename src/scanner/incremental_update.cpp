#include "scanner/incremental_update.h"

namespace qmk {

void update_index_for_document(SymbolIndex&, std::string_view, std::string_view,
                               const std::shared_ptr<const ParsedFile>&) {
  // Filled in by the incremental re-indexer.
}

}  // namespace qmk
