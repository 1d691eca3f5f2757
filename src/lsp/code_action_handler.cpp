/*
 * Answers a quick-fix request by gathering what the fixes need and turning the computed actions
 * into protocol JSON. The handler reads the URI and the listed diagnostics, then passes
 * compute_code_actions a request whose callbacks fetch the text, the parse and the index lookups.
 * Text and parse both come from the same SentState, so the edits fit one state of the document. A
 * missing or non-string URI gives null, while missing diagnostics count as an empty list.
 */
#include "lsp/code_action_handler.h"

#include <optional>
#include <string>

#include "features/code_actions/code_action_request.h"
#include "features/code_actions/json_fields.h"
#include "index/symbol_at_position.h"
#include "lsp/backend.h"
#include "lsp/document_keys.h"
#include "lsp/document_store.h"

namespace qmk {
namespace {

// Names that the files define as keys of their own, whose spelling no casing fix may change.
bool is_defined_name(const SymbolIndex& index, std::string_view name) {
  // One table holding the name is enough to protect it. A further kind of defined name needs its
  // own test here, or a casing fix could change its spelling.
  return index.scripted_triggers.contains(name) || index.scripted_effects.contains(name) ||
         index.variable_occurrences.knows(name) || index.event_targets.contains(name) ||
         index.ideas.contains(name) || index.characters.contains(name) || index.ideologies.contains(name) ||
         index.sub_ideologies.contains(name) || index.traits.contains(name) || index.decisions.contains(name) ||
         index.division_templates.contains(name) || index.custom_modifiers.contains(name) ||
         index.scripted_localisation.contains(name) || index.technologies.contains(name);
}

}  // namespace

Json code_actions_json(std::string_view uri, std::vector<CodeActionValue> actions) {
  if (actions.empty()) return Json(nullptr);
  Json out = Json::array();
  // The list is owned by this function and walked by non-const reference, so that each stored
  // diagnostic can be moved out instead of copied.
  for (CodeActionValue& action : actions) {
    Json edits = Json::array();
    for (const TextEditValue& e : action.edits) edits.push_back(Json{{"range", e.range}, {"newText", e.new_text}});
    Json changes = Json::object();
    // The edits are keyed by the URI of the request, so an action changes this one document alone.
    changes[std::string(uri)] = std::move(edits);
    Json item = Json::object();
    // Room for every member: the object's growth would copy the client's
    // diagnostic, member by member and level by level, instead of moving it.
    item.get_ref<Json::object_t&>().reserve(5);
    item["title"] = action.title;
    item["kind"] = "quickfix";
    if (action.diagnostic) {
      item["diagnostics"] = Json::array();
      item["diagnostics"].push_back(std::move(*action.diagnostic));
    }
    item["edit"] = Json{{"changes", std::move(changes)}};
    item["isPreferred"] = action.preferred;
    out.push_back(std::move(item));
  }
  return out;
}

Json code_action(Backend& backend, const Json& params) {
  // The state is a temporary that lives until the whole return expression is evaluated, so the
  // reference stays valid throughout the inner call.
  return code_action(backend, *take_sent_state(backend), params);
}

Json code_action(Backend& backend, const SentState& sent, const Json& params) {
  PendingTask counted(backend);
  const Json* document = member(params, "textDocument");
  const auto uri_view = document ? string_member(*document, "uri") : std::nullopt;
  if (!uri_view) return Json(nullptr);
  const std::string uri(*uri_view);
  const Json* context = member(params, "context");
  const Json* listed = context ? member(*context, "diagnostics") : nullptr;
  // A named empty array, so that the choice between it and the listed diagnostics yields a
  // reference to something that outlives the request.
  const Json none = Json::array();
  const std::optional<std::string> path = document_file_key(backend, uri);
  const SymbolIndex& index = *backend.symbol_index;

  const CodeActionRequest request{
      uri,
      path ? std::string_view(*path) : std::string_view(),
      listed ? *listed : none,
      [&sent, &uri] { return sent.text(uri); },
      [&backend, &sent, &uri]() -> std::shared_ptr<const ParsedFile> {
        auto parse = parse_of_text(backend, uri, sent.text(uri));
        return parse ? parse->first : nullptr;
      },
      [&index](std::string_view name) -> std::optional<std::string> {
        // A name already spelled as a unit type needs no correction; the search that ignores case
        // runs only for the others.
        if (index.unit_types.contains(name)) return std::nullopt;
        return find_key_ignore_case(index.unit_types, name);
      },
      [&index](std::string_view name) { return is_defined_name(index, name); },
  };
  return code_actions_json(uri, compute_code_actions(request));
}

}  // namespace qmk
