/*
 * Reports an add_namespace value that the index attributes to a file other than the current
 * document. The rule looks the value up, takes the owning file from the record and stays silent
 * when that file turns out to be the document itself. A namespace the index does not know produces
 * nothing.
 */
#include "rules/event_namespaces.h"

#include <optional>
#include <string>

#include "utils/ascii_case.h"
#include "index/scan_roots.h"
#include "rules/rule_report.h"
#include "utils/paths.h"
#include "utils/uri.h"

namespace qmk {
namespace {

std::string_view last_component(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool document_is_owner(const DocumentIdentity& doc, std::string_view owner) {
  const std::string_view uri = doc.uri;
  // A URI that does not parse matches no owner, so the caller goes on to report.
  if (!parse_uri(uri)) return false;
  const std::optional<std::string>& path = doc.file_key;
  if (!path) {
    // Without a file path just the last name components can be compared, so a document named
    // Foo.txt matches an owner ending in /foo.txt.
    const std::string_view uri_name = last_component(uri.substr(uri.rfind('/') == std::string_view::npos ? 0 : uri.rfind('/')));
    const std::string_view owner_name = last_component(owner);
    return !uri_name.empty() && !owner_name.empty() && equals_ignore_ascii_case(uri_name, owner_name);
  }
  const std::string& document = *path;
  if (is_same_file(owner, document)) return true;
  const std::optional<std::string> a = full_path(document);
  const std::optional<std::string> b = full_path(owner);
  // If either path cannot be resolved, the document does not count as the owner.
  return a && b && *a == *b;
}

}  // namespace

RuleInterest DuplicateNamespaceRule::interest(const RuleContext&) const {
  static constexpr std::string_view kNamespaceKeys[] = {"add_namespace"};
  return RuleInterest::on_keys(kNamespaceKeys);
}

void DuplicateNamespaceRule::check_node(const AstStatement& node, const RuleContext& context, const ScopeStack&, bool,
                                        std::vector<Diagnostic>& diagnostics) {
  if (rule_key(context, node) != "add_namespace") return;
  const auto value = value_text(node.value, context.text);
  if (!value) return;
  std::optional<DefinitionRecord> entry = context.event_namespaces.current(*value);
  // The spelling as written has priority; the lower-cased one is a fallback.
  if (!entry) entry = context.event_namespaces.current(ascii_lower(*value));
  if (!entry) return;
  const std::string_view owner = entry->file.view();
  if (document_is_owner(context.document, owner)) return;
  report(diagnostics, context, node.value_range, DiagnosticCode::QMK3012, "Duplicate event namespace '" + std::string(*value) + "' (also declared in " + std::string(owner) + ")");
}

std::unique_ptr<StatelessRule> make_duplicate_namespace_rule(const RuleSetup&) {
  return std::make_unique<DuplicateNamespaceRule>();
}

}  // namespace qmk
