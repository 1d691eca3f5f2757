/*
 * Gives hover sections their localisation previews and file links, reading the index and renderer
 * from the context.
 */
#include "features/hover/hover_context.h"

#include "features/links/document_links.h"

namespace qmk {

std::optional<std::string> loc_key_preview(const HoverContext& ctx, std::string_view key) {
  auto entry = ctx.index.localisation_keys.current(key);
  if (!entry) return std::nullopt;
  // Calling an empty std::function would throw, so without a renderer the raw text is returned.
  if (!ctx.render_preview) return std::move(entry->text);
  return ctx.render_preview(entry->text);
}

std::string file_link(const SharedStr& file) { return markdown_file_link(file.view()); }

}  // namespace qmk
