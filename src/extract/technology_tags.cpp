/*
 * Collects technology folders and categories into one output of tag records. The entry point looks
 * only at top-level statements whose value is a block and picks a reader by key, handing both the
 * same FileRef. Folders and categories are stored in the same output under their own names, so one
 * of each with the same name meets under a single key.
 */
#include "extract/technology_tags.h"

#include <string>

namespace qmk {
namespace {

// `doctrine = yes`, also spelled in any case when unquoted; anything else is false.
bool doctrine_flag(const AstValue& value, std::string_view text) {
  if (const auto* flag = value.boolean()) return flag->value;
  if (const auto* word = value.scalar()) return key_is_ci(checked_slice(text, word->start, word->end), "yes");
  return false;
}

void read_folders(const NodeList& folders, std::string_view text, FileRef& file,
                  ExtractorOutput<TechnologyTagRecord>& out) {
  for_each_statement(items_of(folders), text, [&](const AstNode::Statement& folder, std::string_view name) {
    // The initialiser is positional, so it depends on the field order of the record. The 1 marks a
    // folder; read_categories writes 0 there. A folder whose value is no block still gets a
    // record, with no ledger and doctrine false.
    TechnologyTagRecord record{std::string(name), std::nullopt, file.get(), folder.key_range(), 1, false};
    if (const NodeList* fields = block_items(folder.value)) {
      for_each_statement(items_of(*fields), text, [&](const AstNode::Statement& field, std::string_view key) {
        if (key_is_ci(key, "ledger")) {
          // A ledger without usable text keeps an earlier one, whereas each doctrine statement
          // overwrites the last: yes followed by no ends as false.
          if (auto ledger = owned_text(field.value, text)) record.ledger = std::move(ledger);
        } else if (key_is_ci(key, "doctrine")) {
          record.doctrine = doctrine_flag(field.value, text);
        }
      });
    }
    insert_replacing(out, std::string(name), std::move(record));
  });
}

void read_categories(const NodeList& categories, std::string_view text, FileRef& file,
                     ExtractorOutput<TechnologyTagRecord>& out) {
  for (const AstNode& node : categories) {
    const auto* bare = node.bare_value();
    const auto* word = bare ? bare->value.scalar() : nullptr;
    if (!word) continue;
    std::string name(checked_slice(text, word->start, word->end));
    // The record copies the name first, because the next line moves it away as the key.
    TechnologyTagRecord record{name, std::nullopt, file.get(), bare->range, 0, false};
    insert_replacing(out, std::move(name), std::move(record));
  }
}

}  // namespace

void extract_technology_tags(Items items, std::string_view text, std::string_view path,
                             ExtractorOutput<TechnologyTagRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& top, std::string_view key) {
    const NodeList* children = block_items(top.value);
    if (!children) return;
    if (key_is_ci(key, "technology_folders")) {
      read_folders(*children, text, file, out);
    } else if (key_is_ci(key, "technology_categories")) {
      read_categories(*children, text, file, out);
    }
  });
}

}  // namespace qmk
