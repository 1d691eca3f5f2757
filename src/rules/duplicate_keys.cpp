/*
 * Finds keys that repeat among the direct children of one block and reports their earlier
 * occurrences. A first pass collects the comparable keys as views into the document text and marks
 * the repeated ones; a block without repeats ends there. A second pass walks the entries in source
 * order and holds back the latest range of a key until another occurrence shows that it is
 * overridden.
 */
#include "rules/duplicate_keys.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/inlined_vector.h>

#include "utils/line_index.h"
#include "validation/diagnostics.h"

namespace qmk {
namespace {

constexpr std::string_view kDuplicateKeyMessageHead = "Duplicate modifier/key '";
constexpr std::string_view kDuplicateKeyMessageTail =
    "' detected in the same scope. The game will ignore this value and use the last one.";

// Up to this many keys a block is searched pairwise instead of through a hash map.
constexpr std::size_t kPairwiseLimit = 24;

// These keys may repeat in a block without a report. The comparison is exact, so "If" is not
// exempt.
bool never_duplicate(std::string_view key) {
  return key == "if" || key == "else" || key == "icon" || key == "limit" || key == "option" || key == "else_if" ||
         key == "modifier" || key == "variable_name";
}

struct KeyedStatement {
  std::string_view key;
  const AstStatement* statement;
  bool repeated = false;
};

using KeyedStatements = absl::InlinedVector<KeyedStatement, 16>;

// Marks every entry whose key occurs more than once; false when none does.
bool mark_repeated(KeyedStatements& entries) {
  bool any = false;
  if (entries.size() <= kPairwiseLimit) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      // An entry marked in an earlier round had its later equals marked in that same round. For
      // keys x, y, x, round 0 marks entries 0 and 2, so round 2 has nothing left to do.
      if (entries[i].repeated) continue;
      for (std::size_t j = i + 1; j < entries.size(); ++j) {
        if (entries[j].key != entries[i].key) continue;
        entries[i].repeated = entries[j].repeated = true;
        any = true;
      }
    }
    return any;
  }
  absl::flat_hash_map<std::string_view, std::uint32_t> counts;
  counts.reserve(entries.size());
  for (const KeyedStatement& e : entries) ++counts[e.key];
  for (KeyedStatement& e : entries) {
    e.repeated = counts[e.key] > 1;
    any = any || e.repeated;
  }
  return any;
}

}  // namespace

void check_duplicate_keys(const NodeList& children, std::vector<Diagnostic>& diagnostics,
                          const ShardedMap<SharedStr, std::string>& modifier_mappings, std::string_view text,
                          const LineIndex& line_index, bool in_air_wings, std::optional<std::string_view> parent_key) {
  if (children.size() < 2) return;
  KeyedStatements entries;
  for (const AstNode& item : children) {
    const AstStatement* s = item.statement();
    if (!s) continue;
    const std::string_view key = checked_slice(text, s->key_start, s->key_end);
    if (never_duplicate(key)) continue;
    if (key == "name" && in_air_wings) continue;
    // A missing parent key compares unequal to "province", so "id" then stays in the check.
    if (key == "id" && parent_key == "province") continue;
    entries.push_back({key, s});
  }
  // Only a repeated key can be reported, so the mapping lookups wait until one shows up.
  if (entries.size() < 2 || !mark_repeated(entries)) return;

  // Per repeated key: whether it counts (looked up once), and the range of its last occurrence.
  struct Seen {
    bool counts;
    LineColRange range;
  };
  absl::flat_hash_map<std::string_view, Seen> seen;
  for (const KeyedStatement& e : entries) {
    if (!e.repeated) continue;
    const std::string_view key = e.key;
    const AstStatement* s = e.statement;
    // The range runs from the start of the key to the end of the value, so a report covers the
    // whole statement.
    const LineColRange range{s->key_range().start_line, s->key_range().start_col, s->value_range.end_line,
                             s->value_range.end_col};
    auto it = seen.find(key);
    if (it == seen.end()) {
      seen.emplace(key, Seen{key == "id" || key == "name" || modifier_mappings.contains(key), range});
      continue;
    }
    if (!it->second.counts) continue;
    std::string message;
    message.reserve(kDuplicateKeyMessageHead.size() + key.size() + kDuplicateKeyMessageTail.size());
    message.append(kDuplicateKeyMessageHead).append(key).append(kDuplicateKeyMessageTail);
    // The stored range is reported, not the current one. For a key at A, B and C, A is stored, B
    // reports A and replaces it, and C reports B; C itself stays unreported as the value in force.
    push_diagnostic(diagnostics, make_diagnostic(line_index.to_lsp_range(it->second.range),
                                                 DiagnosticCode::duplicate_key, std::move(message)));
    it->second.range = range;
  }
}

}  // namespace qmk
