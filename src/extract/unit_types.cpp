/*
 * Builds unit type records from the entries of top-level sub_units blocks. The entry point finds
 * the entries, has a helper read each body into a fresh record, then adds where the entry stands
 * and stores it under its key.
 */
#include "extract/unit_types.h"

#include <string>
#include <utility>
#include <vector>

namespace qmk {
namespace {

// Names listed in a type or categories block: the key of each statement and
// each unquoted bare word (the game writes these lists as bare words).
void append_names(const NodeList& block, std::string_view text, std::vector<std::string>& out) {
  // Names are added in the order written and repeats are kept, so { a b a } appends three.
  for (const AstNode& node : block) {
    if (const auto* s = node.statement()) {
      out.emplace_back(key_text(*s, text));
    } else if (const auto* bare = node.bare_value()) {
      if (const auto* word = bare->value.scalar()) out.emplace_back(checked_slice(text, word->start, word->end));
    }
  }
}

// Leaves file and range unset; the caller must fill them before storing the record.
UnitTypeRecord read_unit_type(std::string_view name, const NodeList& body, std::string_view text) {
  UnitTypeRecord record;
  record.name.assign(name);
  for_each_statement(items_of(body), text, [&](const AstNode::Statement& s, std::string_view key) {
    if (key.empty()) return;
    if (key_is_ci(key, "type")) {
      // Repeated type or categories blocks add up, while a repeated group, abbreviation or
      // combat_width replaces the earlier value if the new one can be read.
      if (const auto* block = block_items(s.value)) append_names(*block, text, record.types);
    } else if (key_is_ci(key, "categories")) {
      if (const auto* block = block_items(s.value)) append_names(*block, text, record.categories);
    } else if (key_is_ci(key, "group")) {
      if (auto t = owned_text(s.value, text)) record.group = std::move(t);
    } else if (key_is_ci(key, "abbreviation")) {
      if (auto t = owned_text(s.value, text)) record.abbreviation = std::move(t);
    } else if (key_is_ci(key, "combat_width")) {
      if (auto n = number_as_f64(s.value)) record.combat_width = *n;
    }
  });
  // Worked out after the loop, once the last group is known, as statements may come in any order.
  // The comparison is exact, unlike the key tests: a group of Support does not count.
  record.is_support = record.group && *record.group == "support";
  return record;
}

}  // namespace

void extract_unit_types(Items items, std::string_view text, std::string_view path,
                        ExtractorOutput<UnitTypeRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& top, std::string_view top_key) {
    const NodeList* sub_units = block_items(top.value);
    if (!sub_units || !key_is_ci(top_key, "sub_units")) return;
    for_each_statement(items_of(*sub_units), text, [&](const AstNode::Statement& s, std::string_view name) {
      const NodeList* body = block_items(s.value);
      // An entry without a block is skipped entirely, so it doesn't touch a record already stored
      // under that name.
      if (!body) return;
      UnitTypeRecord record = read_unit_type(name, *body, text);
      record.file = file.get();
      record.range = s.key_range();
      insert_replacing(out, std::string(name), std::move(record));
    });
  });
}

}  // namespace qmk
