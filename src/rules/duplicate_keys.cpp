#include "rules/duplicate_keys.h"

#include <absl/container/flat_hash_map.h>

#include "utils/line_index.h"
#include "validation/diagnostics.h"

namespace qmk {
namespace {

constexpr std::string_view kDuplicateKeyMessageHead = "Duplicate modifier/key '";
constexpr std::string_view kDuplicateKeyMessageTail =
    "' detected in the same scope. The game will ignore this value and use the last one.";

bool never_duplicate(std::string_view key) {
  return key == "if" || key == "else" || key == "icon" || key == "limit" || key == "option" || key == "else_if" ||
         key == "modifier" || key == "variable_name";
}

}  // namespace

void check_duplicate_keys(const NodeList& children, std::vector<Diagnostic>& diagnostics,
                          const ShardedMap<SharedStr, std::string>& modifier_mappings, std::string_view text,
                          const LineIndex& line_index, bool in_air_wings, std::optional<std::string_view> parent_key) {
  if (children.size() < 2) return;
  absl::flat_hash_map<std::string_view, LineColRange> seen;
  for (const AstNode& item : children) {
    const AstStatement* s = item.statement();
    if (!s) continue;
    const std::string_view key = checked_slice(text, s->key_start, s->key_end);
    if (never_duplicate(key)) continue;
    if (key == "name" && in_air_wings) continue;
    if (key == "id" && parent_key == "province") continue;
    if (key != "id" && key != "name" && !modifier_mappings.contains(key)) continue;
    const LineColRange range{s->key_range.start_line, s->key_range.start_col, s->value_range.end_line,
                             s->value_range.end_col};
    auto [it, inserted] = seen.try_emplace(key, range);
    if (inserted) continue;
    std::string message;
    message.reserve(kDuplicateKeyMessageHead.size() + key.size() + kDuplicateKeyMessageTail.size());
    message.append(kDuplicateKeyMessageHead).append(key).append(kDuplicateKeyMessageTail);
    push_diagnostic(diagnostics, make_diagnostic(line_index.to_lsp_range(it->second), DiagnosticSeverity::Warning,
                                                 "duplicate_key", std::move(message)));
    it->second = range;
  }
}

}  // namespace qmk
