/*
 * Reads decision files as two levels, categories and the decisions in them, and lists the
 * categories of category files. walk searches for category blocks, going through bare blocks and
 * container keys, and read_category makes a record of each block in a category that is no
 * property. A decision name met again, even in another category, replaces the earlier record.
 */
#include "extract/decisions.h"

#include <absl/container/flat_hash_set.h>

#include <algorithm>

#include "utils/lower_key.h"

namespace qmk {
namespace {

// `lowered` must be lower-case already, as the key tables are.
template <std::size_t N>
bool is_one_of(std::string_view lowered, const std::array<std::string_view, N>& keys) {
  return std::any_of(keys.begin(), keys.end(), [&](std::string_view k) { return key_is(lowered, k); });
}

void read_category(const AstNode::Statement& category, const NodeList& block, std::string_view text,
                   FileRef& file, ExtractorOutput<DecisionRecord>& out) {
  const std::string_view category_name = key_text(category, text);
  for_each_statement(items_of(block), text, [&](const AstNode::Statement& s, std::string_view key) {
    if (!block_items(s.value) || is_one_of(LowerKey(key).view(), DECISION_PROPERTY_KEYS)) return;
    insert_replacing(out, std::string(key),
                     DecisionRecord{std::string(key), std::string(category_name), file.get(), s.key_range()});
  });
}

void walk(Items items, std::string_view text, FileRef& file, ExtractorOutput<DecisionRecord>& out) {
  for (const AstNode& node : items) {
    if (const auto* bare = node.bare_value()) {
      if (const NodeList* children = any_block_items(bare->value)) walk(items_of(*children), text, file, out);
      continue;
    }
    const auto* s = node.statement();
    if (!s) continue;
    const NodeList* block = block_items(s->value);
    if (!block) continue;
    // In `country_event = { ops = { strike = { } } }` the outer key is a container, so `ops` is
    // read as the category and `strike` as its decision.
    if (is_one_of(LowerKey(key_text(*s, text)).view(), DECISION_CONTAINER_KEYS))
      walk(items_of(*block), text, file, out);
    else
      read_category(*s, *block, text, file, out);
  }
}

}  // namespace

void extract_decisions(Items items, std::string_view text, std::string_view path,
                       ExtractorOutput<DecisionRecord>& out) {
  FileRef file(path);
  walk(items, text, file, out);
}

std::vector<std::string> extract_decision_categories(Items items, std::string_view text) {
  std::vector<std::string> names;
  absl::flat_hash_set<std::string_view> seen;
  for_each_statement(items, text, [&](const AstNode::Statement& s, std::string_view key) {
    // The block test comes first, so `a = 1` does not use up the name of a later `a = { }`. The
    // set holds views into `text`, not copies.
    if (block_items(s.value) && seen.insert(key).second) names.emplace_back(key);
  });
  return names;
}

bool is_decision_category_file(std::string_view relative_path) {
  constexpr std::string_view folder = "common/decisions/categories/";
  return relative_path.size() > folder.size() && relative_path.starts_with(folder);
}

}  // namespace qmk
