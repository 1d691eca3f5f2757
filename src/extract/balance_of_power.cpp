/*
 * Reads balance of power definitions: each top-level block becomes a record with its own settings,
 * its ranges and its sides, which can hold ranges too. Ranges at both levels pass through one
 * reader, so the same rule decides what a complete range is. An incomplete range or side is
 * dropped alone, and the record around it stays.
 */
#include "extract/balance_of_power.h"

#include <string>
#include <utility>
#include <vector>

namespace qmk {
namespace {

// Calls `visit` for each statement with a non-empty key.
template <class F>
void for_each_keyed(const NodeList& block, std::string_view text, F&& visit) {
  for_each_statement(items_of(block), text, [&](const AstNode::Statement& s, std::string_view key) {
    if (!key.empty()) visit(s, key);
  });
}

// An unreadable value does not erase what an earlier key of the same name has set.
void set_text(std::optional<std::string>& field, const AstValue& value, std::string_view text) {
  if (auto t = owned_text(value, text)) field = std::move(t);
}

// Ranges add up in the order they are written; a value that is no block, or an incomplete range,
// adds nothing.
void append_range(std::vector<BopRange>& ranges, const AstValue& value, std::string_view text) {
  const NodeList* block = block_items(value);
  if (!block) return;
  if (auto r = read_bop_range(items_of(*block), text)) ranges.push_back(std::move(*r));
}

// A side with its ranges; none when it has no id.
std::optional<BopSide> read_side(const NodeList& block, std::string_view text) {
  std::optional<std::string> id;
  std::optional<std::string> icon;
  std::vector<BopRange> ranges;
  for_each_keyed(block, text, [&](const AstNode::Statement& s, std::string_view key) {
    if (key_is_ci(key, "id")) {
      set_text(id, s.value, text);
    } else if (key_is_ci(key, "icon")) {
      set_text(icon, s.value, text);
    } else if (key_is_ci(key, "range")) {
      append_range(ranges, s.value, text);
    }
  });
  // Tested after the loop because `id` may stand behind the ranges. A missing icon or an empty
  // range list does not drop the side.
  if (!id) return std::nullopt;
  return BopSide{std::move(*id), std::move(icon), std::move(ranges)};
}

}  // namespace

std::optional<BopRange> read_bop_range(Items items, std::string_view text) {
  std::optional<std::string> id;
  std::optional<double> min;
  std::optional<double> max;
  for_each_statement(items, text, [&](const AstNode::Statement& s, std::string_view key) {
    if (key.empty()) return;
    if (key_is_ci(key, "id")) {
      set_text(id, s.value, text);
    } else if (key_is_ci(key, "min")) {
      // A bound that is not a number is ignored and keeps the one read before it.
      if (auto n = number_as_f64(s.value)) min = n;
    } else if (key_is_ci(key, "max")) {
      if (auto n = number_as_f64(s.value)) max = n;
    }
  });
  // Presence is tested, not the value, so a bound of 0 is valid: `id = a min = 0 max = 0.5` gives
  // the range a, 0, 0.5, and without `max` it gives none. The order of the two bounds is not
  // checked.
  if (!id || !min || !max) return std::nullopt;
  return BopRange{std::move(*id), *min, *max};
}

void extract_bop_definitions(Items items, std::string_view text, std::string_view path,
                             ExtractorOutput<BopRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& statement, std::string_view name) {
    const NodeList* body = block_items(statement.value);
    if (!body) return;
    BopRecord record;
    record.name.assign(name);
    for_each_keyed(*body, text, [&](const AstNode::Statement& s, std::string_view key) {
      if (key_is_ci(key, "initial_value")) {
        if (auto n = number_as_f64(s.value)) record.initial_value = n;
      } else if (key_is_ci(key, "left_side")) {
        // Kept as plain text; this code does not match it against the ids of the `side` blocks,
        // which may come later in the body.
        set_text(record.left_side, s.value, text);
      } else if (key_is_ci(key, "right_side")) {
        set_text(record.right_side, s.value, text);
      } else if (key_is_ci(key, "decision_category")) {
        set_text(record.decision_category, s.value, text);
      } else if (key_is_ci(key, "range")) {
        append_range(record.ranges, s.value, text);
      } else if (key_is_ci(key, "side")) {
        const NodeList* side_block = block_items(s.value);
        if (!side_block) return;
        if (auto side = read_side(*side_block, text)) record.sides.push_back(std::move(*side));
      }
    });
    record.file = file.get();
    record.range = statement.key_range();
    insert_replacing(out, std::string(name), std::move(record));
  });
}

}  // namespace qmk
