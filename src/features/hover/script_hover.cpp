/*
 * Resolves the script item under a position and joins the hover sections for it. The root scope
 * comes from the document's path, the context lookup finds the word and its scopes, and the
 * sections follow in fixed order: scopes, parameter, definitions.
 */
#include "features/hover/script_hover.h"

#include "features/hover/definition_chain.h"
#include "features/hover/hover_sections.h"
#include "features/hover/scope_section.h"
#include "index/scope_resolution.h"
#include "index/script_context.h"

namespace qmk {

std::optional<std::string> script_hover(const HoverContext& ctx, const ParsedFile& parse, std::string_view uri,
                                        Position position, std::optional<std::string_view> variable) {
  ScopeStack stack = initial_scope_stack(root_scope_for_path(uri));
  const EntryScopeContext scope_ctx{uri, &ctx.index.event_targets, &ctx.index.characters, &ctx.index.achievements,
                                    false, false};
  auto node = script_context_at(parse, position.line, position.character, stack, scope_ctx);
  if (!node) return std::nullopt;
  // Replaces the word before anything reads it, so the parameter and definition lookups below both
  // work with the variable's index name.
  if (variable) node->word = std::string(*variable);

  // Built after the word is settled; the owner key goes in lower-cased, while the parameter
  // section gets it as written.
  const ChainInputs in{*node, ascii_lowercase_copy(node->parameter_owner), parse.text_view()};
  std::string hover;
  append_hover_section(hover, scope_stack_section(node->scope_chain));
  if (auto parameter = parameter_section(node->parameter_owner, node->word)) append_hover_section(hover, *parameter);
  append_definition_sections(hover, ctx, in);
  if (hover.empty()) return std::nullopt;
  return hover;
}

}  // namespace qmk
