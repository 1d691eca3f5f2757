#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "index/symbol_index.h"
#include "utils/shared_str.h"

namespace qmk {

// The displayed form of a localisation text (variables expanded, colours
// applied), as the hover shows it.
using LocPreviewRenderer = std::function<std::string(std::string_view text)>;

// What a script hover reads besides the document: the index and the
// localisation preview. The caller keeps both alive for the hover.
struct HoverContext {
  const SymbolIndex& index;
  LocPreviewRenderer render_preview;
};

// The preview of a localisation key; none when the key has no entry.
std::optional<std::string> loc_key_preview(const HoverContext& ctx, std::string_view key);

// "[path](file://canonical path)" of a defining file.
std::string file_link(const SharedStr& file);

}  // namespace qmk
