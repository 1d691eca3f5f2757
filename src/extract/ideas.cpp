/*
 * Goes down from each "ideas" block through its categories to the single ideas, and builds a
 * record from each. The walk hands its findings to a visitor, so it knows nothing of records or of
 * the output map. The extractor is one such visitor, and since it replaces on insert, the last
 * definition visited under a name stays.
 */
#include "extract/ideas.h"

#include <optional>
#include <string>

#include "extract/block_search.h"

namespace qmk {
namespace {

// The text of the last "picture" entry with a text value directly in `body`.
std::optional<std::string> picture_of(Items body, std::string_view text) {
  // Kept as a view during the scan, so only the final match is copied into a string.
  std::optional<std::string_view> picture;
  for_each_statement(body, text, [&](const AstNode::Statement& s, std::string_view key) {
    if (!key_is_ci(key, "picture")) return;
    // An entry without text leaves the earlier one standing: `picture = a picture = { }` gives a.
    if (auto t = text_value(s.value, text)) picture = t;
  });
  if (!picture) return std::nullopt;
  return std::string(*picture);
}

}  // namespace

void for_each_idea_definition(Items items, std::string_view text, const IdeaDefinitionVisitor& visit) {
  search_blocks(
      items, text, [](std::string_view key) { return key_is_ci(key, "ideas"); },
      [&](const AstNode::Statement& s, std::string_view) {
        // The dereference relies on search_blocks passing on only statements with a plain block
        // value.
        for_each_statement(items_of(*block_items(s.value)), text,
                           [&](const AstNode::Statement& category, std::string_view category_key) {
                             const NodeList* ideas = block_items(category.value);
                             if (!ideas) return;
                             for_each_statement(items_of(*ideas), text,
                                                [&](const AstNode::Statement& idea, std::string_view name) {
                                                  visit(idea, name, category_key);
                                                });
                           });
      });
}

void extract_idea_pictures(Items items, std::string_view text, std::string_view path,
                           ExtractorOutput<IdeaRecord>& out) {
  FileRef file(path);
  for_each_idea_definition(items, text,
                           [&](const AstNode::Statement& idea, std::string_view name, std::string_view category) {
                             IdeaRecord record;
                             record.name = std::string(name);
                             record.category = std::string(category);
                             // An idea whose value is not a block still gets its record, only
                             // without a picture.
                             if (const NodeList* body = block_items(idea.value))
                               record.picture = picture_of(items_of(*body), text);
                             record.file = file.get();
                             record.range = idea.key_range();
                             insert_replacing(out, std::string(name), std::move(record));
                           });
}

}  // namespace qmk
