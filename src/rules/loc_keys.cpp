/*
 * Reports text values that look like localisation keys but are not defined. The kind of document
 * decides which keys are watched, and check_node filters each value by shape, by comment and by
 * the defined keys before it tries the configured ignore patterns. The cheap text tests come
 * first, so most of the map lookups and the pattern matching are spent only on plausible keys.
 */
#include "rules/loc_keys.h"

#include <re2/re2.h>
#include <unicode/uchar.h>

#include <string>

#include "utils/ascii_case.h"
#include "rules/rule_report.h"
#include "rules/text_key_values.h"
#include "utils/unicode.h"

namespace qmk {
namespace {

// Digits of any script count, as the text is decoded one code point at a time. Empty text would
// return true; the caller has already excluded it.
bool all_numeric(std::string_view text) {
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedChar c = decode_utf8(text, pos);
    if (!is_numeric(c.code_point)) return false;
    pos += c.length;
  }
  return true;
}

// A word such as "Germany": no "_" or ".", an upper-case first letter and some lower-case letter.
bool looks_like_literal_name(std::string_view text) {
  if (text.find_first_of("_.") != std::string_view::npos) return false;
  // Decoding at position 0 needs non-empty text, which the caller ensures.
  const DecodedChar first = decode_utf8(text, 0);
  if (!u_isUUppercase(static_cast<UChar32>(first.code_point))) return false;
  for (std::size_t pos = 0; pos < text.size();) {
    const DecodedChar c = decode_utf8(text, pos);
    if (u_isULowercase(static_cast<UChar32>(c.code_point))) return true;
    pos += c.length;
  }
  // All capitals is not taken for a name: `USA` ends here and is checked as a key.
  return false;
}

bool ignored_by_comment(const RuleContext& context, const AstStatement& node) {
  for (const AstComment& comment : context.comments) {
    // Only a comment that starts on the key's own line counts, so one on the line above has no
    // effect.
    if (comment.range.start_line != node.key_range().start_line) continue;
    const std::string_view body = checked_slice(context.text, comment.text_start, comment.text_end);
    // This is a substring test, so `# Ignored` works as well as `# ignore`.
    if (ascii_lower(body).find("ignore") != std::string::npos) return true;
  }
  return false;
}

bool is_defined(const KindMap<LocEntry>& keys, std::string_view text) {
  if (keys.contains(text)) return true;
  std::string versioned(text);
  versioned += ":0";
  for (char v = '0'; v <= '5'; ++v) {
    // Only the last character changes, giving `KEY:0` to `KEY:5`; a key stored with a higher
    // number is not found this way.
    versioned.back() = v;
    if (keys.contains(versioned)) return true;
  }
  return false;
}

}  // namespace

RuleInterest LocalisationKeyRule::interest(const RuleContext& context) const {
  const TextKeyFile file = text_key_file(context.document);
  // Scripted localisation files are left out entirely.
  if (file.scripted_localisation) return RuleInterest::none();
  return RuleInterest::on_keys(checked_text_key_keys(file));
}

void LocalisationKeyRule::check_node(const AstStatement& node, const RuleContext& context, const ScopeStack&, bool,
                                     std::vector<Diagnostic>& diagnostics) {
  if (text_key_value(rule_key(context, node), text_key_file(context.document)) != TextKeyValue::Checked) return;
  const auto value = value_text(node.value, context.text);
  // A space marks the value as literal text, not a key.
  if (!value || value->empty() || value->find(' ') != std::string_view::npos) return;
  if (all_numeric(*value) || looks_like_literal_name(*value)) return;
  if (ignored_by_comment(context, node)) return;
  // With no localisation loaded every key would look missing, so nothing is reported.
  if (no_keys_(context.localisation_keys)) return;
  if (is_defined(context.localisation_keys, *value)) return;
  // Null patterns are skipped, and a match on part of the value is enough unless the pattern is
  // anchored.
  for (const auto& pattern : context.ignore_localization)
    if (pattern && RE2::PartialMatch(*value, *pattern)) return;
  report(diagnostics, context, node.value_range, DiagnosticCode::QMK005, "Missing localization key: '" + std::string(*value) + "' (or literal name)");
}

std::unique_ptr<StatelessRule> make_localisation_key_rule(const RuleSetup&) {
  return std::make_unique<LocalisationKeyRule>();
}

}  // namespace qmk
