/*
 * Builds technology records from `technologies` blocks. For each field of an entry, a dispatcher
 * chooses by key how to read the value: as a number, a list of bare words or a nested block with
 * its own keys. It writes straight into the record, so a repeated field meets what the earlier one
 * left and either replaces it or adds to it. File and range are set and the record is stored once
 * the whole body has been read.
 */
#include "extract/technologies.h"

#include <optional>
#include <utility>

#include "utils/numbers.h"

namespace qmk {
namespace {

// A number, or an unquoted word that reads as one.
std::optional<double> number_or_numeric_word(const AstValue& value, std::string_view text) {
  if (const auto* n = value.number()) return n->value;
  if (const auto* word = value.scalar()) return parse_f64(checked_slice(text, word->start, word->end));
  return std::nullopt;
}

// Gives nullopt for a value that is not numeric, which lets callers keep what they already have.
std::optional<std::int32_t> whole_number(const AstValue& value, std::string_view text) {
  if (auto n = number_or_numeric_word(value, text)) return saturating_f64_to_i32(*n);
  return std::nullopt;
}

// Non-empty block children; null otherwise.
const NodeList* filled_block(const AstValue& value) {
  // Folds "not a block" and "empty block" into null, so callers need a single check.
  const NodeList* block = block_items(value);
  return block && !block->empty() ? block : nullptr;
}

void read_enable_building(const NodeList& block, std::string_view text, std::optional<EnableBuilding>& out) {
  std::optional<std::string> building;
  std::optional<std::int32_t> level;
  for_each_statement(items_of(block), text, [&](const AstNode::Statement& s, std::string_view key) {
    if (key_is(key, "level")) {
      if (auto n = whole_number(s.value, text)) level = n;
    } else if (key_is(key, "building")) {
      if (auto t = owned_text(s.value, text)) building = std::move(t);
    }
  });
  // Both parts are required. A block with only a `level` leaves `out` as it was, including a value
  // set by an earlier block.
  if (building && level) out = EnableBuilding{std::move(*building), *level};
}

// The plain name lists, each replaced by a later block of its key.
std::vector<std::string>* plain_list(TechnologyRecord& r, std::string_view key) {
  // The pointer refers into `r` and is valid only as long as that record. Null means the key names
  // none of these lists, and read_entry then goes on to its remaining keys.
  if (key_is(key, "categories")) return &r.categories;
  if (key_is(key, "xor")) return &r.xor_;
  if (key_is(key, "enable_subunits")) return &r.enable_subunits;
  if (key_is(key, "enable_equipments")) return &r.enable_equipments;
  if (key_is(key, "enable_equipment_modules")) return &r.enable_equipment_modules;
  if (key_is(key, "sub_technologies")) return &r.sub_technologies;
  return nullptr;
}

void read_entry(TechnologyRecord& r, const AstNode::Statement& s, std::string_view key, std::string_view text) {
  if (key_is(key, "research_cost")) {
    if (auto n = number_or_numeric_word(s.value, text)) r.research_cost = n;
  } else if (key_is(key, "start_year")) {
    if (auto n = whole_number(s.value, text)) r.start_year = n;
  } else if (auto* list = plain_list(r, key)) {
    // An empty block also replaces the list, so `categories = { }` clears what an earlier one
    // gave. A value that is not a block changes nothing.
    if (const auto* block = block_items(s.value)) *list = collect_bare_scalars(items_of(*block), text);
  } else if (key_is(key, "path")) {
    const NodeList* block = filled_block(s.value);
    if (!block) return;
    for_each_statement(items_of(*block), text, [&](const AstNode::Statement& e, std::string_view k) {
      if (!key_is_ci(k, "leads_to_tech")) return;
      // Adds to the list, so several `leads_to_tech` keys, in one `path` block or spread over
      // many, are kept in file order.
      if (auto t = owned_text(e.value, text)) r.path.push_back(std::move(*t));
    });
  } else if (key_is(key, "dependencies")) {
    const NodeList* block = filled_block(s.value);
    if (!block) return;
    for_each_statement(items_of(*block), text, [&](const AstNode::Statement& e, std::string_view k) {
      const auto* n = e.value.number();
      // The key is the dependency and the value acts as a switch: `some_tech = 1` is added,
      // `some_tech = 0` is not.
      if (n && n->value == 1.0) r.dependencies.emplace_back(k);
    });
  } else if (key_is(key, "folder")) {
    const NodeList* block = filled_block(s.value);
    if (!block) return;
    for_each_statement(items_of(*block), text, [&](const AstNode::Statement& e, std::string_view k) {
      if (!key_is_ci(k, "name")) return;
      // The last readable name wins, across repeated `folder` blocks too.
      if (auto t = owned_text(e.value, text)) r.folder = std::move(t);
    });
  } else if (key_is(key, "enable_building")) {
    if (const auto* block = block_items(s.value)) read_enable_building(*block, text, r.enable_building);
  }
}

}  // namespace

std::vector<std::string> collect_bare_scalars(Items items, std::string_view text) {
  std::vector<std::string> out;
  for (const AstNode& node : items) {
    const auto* bare = node.bare_value();
    if (!bare) continue;
    // Bare values that are not unquoted words are left out of the list. The words are copied, so
    // the result does not depend on `text` staying alive.
    if (const auto* word = bare->value.scalar()) out.emplace_back(checked_slice(text, word->start, word->end));
  }
  return out;
}

void extract_technologies(Items items, std::string_view text, std::string_view path,
                          ExtractorOutput<TechnologyRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& top, std::string_view top_key) {
    const NodeList* techs = block_items(top.value);
    if (!techs || !key_is_ci(top_key, "technologies")) return;
    for_each_statement(items_of(*techs), text, [&](const AstNode::Statement& tech, std::string_view name) {
      const NodeList* body = block_items(tech.value);
      // An entry without a block gives no record; an empty block still gives one, holding its name
      // and position.
      if (!body) return;
      TechnologyRecord record;
      record.name.assign(name);
      for_each_statement(items_of(*body), text, [&](const AstNode::Statement& s, std::string_view key) {
        read_entry(record, s, key, text);
      });
      record.file = file.get();
      record.range = tech.key_range();
      insert_replacing(out, std::string(name), std::move(record));
    });
  });
}

}  // namespace qmk
