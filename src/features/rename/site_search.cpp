/*
 * Answers whether a rename would touch a script, by running the rename's own search and discarding
 * its result. The cheap spelling test comes first, so most work is spent on texts that hold the
 * name.
 */
#include "features/rename/site_search.h"

#include <vector>

#include "extract/name_site.h"
#include "features/rename/reference_rules.h"
#include "features/rename/rename_category.h"
#include "features/rename/workspace_rename.h"
#include "parser/parser.h"

namespace qmk {

bool script_holds_site(std::string_view relative_path, std::string_view text, RenameCategory category,
                       std::string_view name) {
  if (!may_spell(text, name, category)) return false;
  // Renaming the name to itself still yields an edit per site, so a non-empty list means a site
  // exists.
  const RenameRequest request{category, std::string(name), std::string(name), {}};
  if (!renamed_text_keys(request).empty())
    return !script_file_rename_edits(request, relative_path, text, nullptr).edits.empty();
  const ReferenceRules rules = reference_rules_for(category);
  if (!rules) return false;
  const ParsedFile parsed = parse_script(text);
  std::vector<NameSite> sites;
  rules(parsed, relative_path, name, sites);
  return !sites.empty();
}

}  // namespace qmk
