/*
 * Gathers trait records in two ways that differ in how they find them. Leader traits sit in list
 * blocks that may be nested anywhere, so a recursive walk searches for those lists; scientist
 * traits are taken straight from the top level.
 */
#include "extract/traits.h"

#include <string>

namespace qmk {
namespace {

bool is_trait_list_key(std::string_view key) {
  return key_is_ci(key, "traits") || key_is_ci(key, "leader_traits") || key_is_ci(key, "country_leader_traits");
}

void walk(Items items, std::string_view text, FileRef& file, std::string_view label, ExtractorOutput<TraitRecord>& out) {
  for (const AstNode& node : items) {
    if (const auto* bare = node.bare_value()) {
      // An anonymous block has no key to test, so it is simply descended into.
      if (const NodeList* children = any_block_items(bare->value)) walk(items_of(*children), text, file, label, out);
      continue;
    }
    const auto* s = node.statement();
    if (!s) continue;
    const NodeList* children = block_items(s->value);
    if (!children) continue;
    if (!is_trait_list_key(key_text(*s, text))) {
      walk(items_of(*children), text, file, label, out);
      continue;
    }
    // The walk stops at a list: its statements become records, block or not, and their bodies
    // aren't searched. From traits = { a = { traits = { b = { } } } } only a is recorded.
    for_each_statement(items_of(*children), text, [&](const AstNode::Statement& trait, std::string_view name) {
      insert_replacing(out, std::string(name), TraitRecord{std::string(name), std::string(label), file.get(), trait.key_range()});
    });
  }
}

}  // namespace

void extract_traits(Items items, std::string_view text, std::string_view path, std::string_view label,
                    ExtractorOutput<TraitRecord>& out) {
  FileRef file(path);
  walk(items, text, file, label, out);
}

void extract_scientist_traits(Items items, std::string_view text, std::string_view path,
                              ExtractorOutput<TraitRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& trait, std::string_view name) {
    // Unlike in the leader lists, a statement without a block, such as x = 1, gives no record
    // here.
    if (!block_items(trait.value)) return;
    insert_replacing(out, std::string(name), TraitRecord{std::string(name), "Scientist Trait", file.get(), trait.key_range()});
  });
}

}  // namespace qmk
