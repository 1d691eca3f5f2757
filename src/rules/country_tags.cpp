/*
 * Checks country tags in three places: the keys and values of script nodes, the names of country
 * history files, and the tag index as a whole. check_node handles one node at a time, first
 * looking for a reserved tag used as a key and then for a reference to an unknown tag.
 * check_document works once on the path and the index, without using the node list. Both share the
 * reserved-tag table, which expects upper-case input.
 */
#include "rules/country_tags.h"

#include <algorithm>
#include <string>

#include "utils/ascii_case.h"
#include "rules/rule_report.h"
#include "utils/unicode.h"
#include "utils/lower_key.h"

namespace qmk {
namespace {

// Plain comparisons keep the result independent of the locale and work for negative char values,
// which std::isupper does not accept.
bool is_ascii_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_ascii_alnum(char c) {
  return is_ascii_upper(c) || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool is_country_tag_file(const RuleContext& context, bool ignore_case) {
  return context.document.in_folder("common/country_tags", ignore_case);
}

bool is_country_history_file(const RuleContext& context) {
  return context.document.in_folder("history/countries", true);
}

// The file name as the URI writes it (escapes kept).
std::string_view file_name_of(std::string_view path) {
  // Without a slash the whole path is already the file name and is returned unchanged.
  if (auto slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  return path;
}

}  // namespace

std::optional<ReservedTag> reserved_tag_kind(std::string_view text) {
  if (text == "NOT" || text == "AND") return ReservedTag::NotAnd;
  if (text == "TAG") return ReservedTag::Tag;
  if (text == "OOB") return ReservedTag::Oob;
  if (text == "LOG") return ReservedTag::Log;
  if (text == "NUM") return ReservedTag::Num;
  if (text == "RED") return ReservedTag::Red;
  return std::nullopt;
}

std::string_view reserved_tag_message(ReservedTag tag) {
  switch (tag) {
    case ReservedTag::NotAnd:
      return "Country tag is a reserved flow-control keyword (NOT/AND) and will break trigger parsing.";
    case ReservedTag::Tag:
      return "Country tag 'TAG' collides with the `tag` trigger and will break country checks.";
    case ReservedTag::Oob:
      return "Country tag 'OOB' collides with `oob` in history files and will break OOB loading.";
    case ReservedTag::Log:
      return "Country tag 'LOG' collides with the `log` effect/trigger.";
    case ReservedTag::Num:
      return "Country tag 'NUM' collides with array `NUM` and will break the resistance system.";
    case ReservedTag::Red:
      return "Country tag 'RED' is reserved for custom map modes (used as `red` variable). The tag will still load "
             "but every custom map mode will render with red=0. Prefer a non-reserved tag (e.g. RMT, REM).";
  }
  // Reached only if the value is not one of the enumerators, as the switch handles all six.
  return {};
}

// The size is tested first, so the indexing cannot run past a shorter text. GER and D01 pass; ger
// and 1AB fail.
bool has_tag_shape(std::string_view text) {
  return text.size() == 3 && is_ascii_upper(text[0]) && is_ascii_alnum(text[1]) && is_ascii_alnum(text[2]);
}

RuleInterest CountryTagRule::interest(const RuleContext&) const {
  // The reserved tags lower-cased, then the keys that name a tag.
  static constexpr std::string_view kKeys[] = {"not", "and", "tag", "oob", "log",
                                               "num", "red", "original_tag", "original_tag_to_check"};
  return RuleInterest::on_keys(kKeys);
}

void CountryTagRule::check_node(const AstStatement& node, const RuleContext& context, const ScopeStack& stack, bool,
                                std::vector<Diagnostic>& diagnostics) {
  const std::string_view key = rule_key(context, node);
  if (key.empty()) return;
  // Reserved tags are three bytes long, so longer and shorter keys skip the upper-casing.
  if (key.size() == 3) {
    const auto reserved = reserved_tag_kind(ascii_upper(key));
    // The folder test waits for the first reserved key and its answer is kept. The optional tells
    // "not asked yet" from "no", and the line below may dereference it because it is set whenever
    // reserved holds a value.
    if (reserved && !country_tag_file_) country_tag_file_ = is_country_tag_file(context, true);
    if (reserved && *country_tag_file_)
      report(diagnostics, context, node.key_range(), DiagnosticCode::QMK4005, std::string(reserved_tag_message(*reserved)));
  }
  const LowerKey folded_lower(key);
  const std::string_view lower = folded_lower.view();
  // In an idea scope a tag key is not checked as a country reference, while original_tag still is.
  if (lower == "tag" && current_scope(stack) == Scope::Idea) return;
  // The interest list also brings keys such as "log" and "not", which were wanted only for the
  // reserved-tag check above.
  if (lower != "tag" && lower != "original_tag" && lower != "original_tag_to_check") return;
  const auto value = value_text(node.value, context.text);
  // Values of another shape are not treated as literal tags: ROOT has four bytes and is left
  // alone.
  if (!value || !has_tag_shape(*value)) return;
  if (context.country_tags.contains(*value) || context.country_tag_aliases.contains(*value)) return;
  report(diagnostics, context, node.value_range, DiagnosticCode::QMK002, "Unknown country tag: '" + std::string(*value) + "'");
}

void CountryTagRule::check_document(const NodeList&, const RuleContext& context,
                                    std::vector<Diagnostic>& diagnostics) {
  if (is_country_history_file(context)) {
    // The loops strip repeated endings, so RED.txt.txt becomes RED, which is then reported over
    // columns 0 to 3 of the first line.
    std::string_view name = file_name_of(context.document.path);
    while (name.ends_with(".txt")) name.remove_suffix(4);
    while (name.ends_with(".TXT")) name.remove_suffix(4);
    // Both tests guard the substr below: the name must have three bytes, and the cut must not fall
    // inside a multi-byte character.
    if (name.size() >= 3 && is_char_boundary(name, 3)) {
      if (auto reserved = reserved_tag_kind(ascii_upper(name.substr(0, 3))))
        report(diagnostics, context, LineColRange{0, 0, 0, 3}, DiagnosticCode::QMK4005, std::string(reserved_tag_message(*reserved)));
    }
  }
  if (!is_country_tag_file(context, false)) return;
  std::size_t all = 0;
  std::size_t dynamic = 0;
  // Walks the index shard by shard, counting each tag once and the dynamic ones a second time, so
  // dynamic never exceeds all and the subtraction below cannot wrap.
  for (std::size_t shard = 0; shard < context.country_tags.shard_count(); ++shard) {
    for (const auto& [name, value] : context.country_tags.copy_shard(shard)) {
      ++all;
      if (value.current().dynamic) ++dynamic;
    }
  }
  const std::size_t fixed = all - dynamic;
  // An empty index reports nothing. With no dynamic tag at all the stronger QMK5001 wins.
  // Otherwise more than 10 static tags are needed, and the minimum is a tenth of them but at least
  // 3: with 45 static tags, 45 / 10 gives 4, so 3 dynamic tags are reported and 4 are enough.
  if (all > 0 && dynamic == 0) {
    report(diagnostics, context, LineColRange{0, 0, 0, 0}, DiagnosticCode::QMK5001, "No dynamic country tags defined. Civil wars will fail for lack of dynamic tags, potentially causing a "
              "crash.");
  } else if (fixed > 10 && dynamic < std::max<std::size_t>(3, fixed / 10)) {
    report(diagnostics, context, LineColRange{0, 0, 0, 0}, DiagnosticCode::QMK5002, DiagnosticSeverity::Information, "Only " + std::to_string(dynamic) + " dynamic tags for " + std::to_string(fixed) +
                  " static tags. Consider adding more dynamic tags for civil wars.");
  }
}

std::unique_ptr<StatelessRule> make_country_tag_rule(const RuleSetup&) { return std::make_unique<CountryTagRule>(); }

}  // namespace qmk
