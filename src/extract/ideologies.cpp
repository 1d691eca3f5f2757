/*
 * Works in two stages. The first reads "ideologies" blocks into records that carry their
 * sub-ideology names and ranges. The second turns a finished map of such records around, giving
 * one record per sub-ideology that points back to its parent, so it must run after the maps it
 * depends on are filled.
 */
#include "extract/ideologies.h"

#include <string>

#include "extract/block_search.h"

namespace qmk {
namespace {

// Appends the entries of one "types" block to the record.
void read_types(Items types, std::string_view text, IdeologyRecord& record) {
  for_each_statement(types, text, [&](const AstNode::Statement& entry, std::string_view key) {
    // A key listed twice appears twice in this list, while the range map below keeps only its last
    // position.
    record.sub_ideologies.emplace_back(key);
    record.sub_ideology_ranges.insert_or_assign(std::string(key), entry.key_range());
  });
}

void read_ideologies(Items block, std::string_view text, FileRef& file, ExtractorOutput<IdeologyRecord>& out) {
  for_each_statement(block, text, [&](const AstNode::Statement& ideology, std::string_view name) {
    IdeologyRecord record;
    record.name = std::string(name);
    if (const NodeList* body = block_items(ideology.value)) {
      for_each_statement(items_of(*body), text, [&](const AstNode::Statement& s, std::string_view key) {
        if (!key_is_ci(key, "types")) return;
        // Entries are appended, so several "types" blocks in one ideology add up.
        if (const NodeList* types = block_items(s.value)) read_types(items_of(*types), text, record);
      });
    }
    record.file = file.get();
    record.range = ideology.key_range();
    insert_replacing(out, std::string(name), std::move(record));
  });
}

}  // namespace

void extract_ideologies(Items items, std::string_view text, std::string_view path,
                        ExtractorOutput<IdeologyRecord>& out) {
  FileRef file(path);
  search_blocks(
      items, text, [](std::string_view key) { return key_is_ci(key, "ideologies"); },
      [&](const AstNode::Statement& s, std::string_view) {
        read_ideologies(items_of(*block_items(s.value)), text, file, out);
      });
}

ExtractorOutput<SubIdeologyRecord> derive_sub_ideologies(const ExtractorOutput<IdeologyRecord>& ideologies) {
  ExtractorOutput<SubIdeologyRecord> out;
  // The hash map has no fixed iteration order, so which parent a doubly listed name ends up with
  // is not fixed either.
  for (const auto& [name, ideology] : ideologies) {
    if (ideology.sub_ideology_ranges.empty()) continue;
    // Made once per ideology and shared by its sub-ideology records.
    const SharedStr parent(ideology.name);
    for (const auto& [sub, range] : ideology.sub_ideology_ranges) {
      insert_replacing(out, sub, SubIdeologyRecord{sub, parent, range, ideology.file});
    }
  }
  return out;
}

}  // namespace qmk
