/*
 * Answers a completion request with JSON text built from the document, the symbol index and the
 * map settings. The text is taken once from the SentState, and the parse callback uses that same
 * text, so position and tree agree. The result is a JsonText, which the channel writes out as it
 * is, without building a JSON tree.
 */
#include "lsp/completion_handler.h"

#include "features/completion/completion_json.h"
#include "features/completion/completion_request.h"
#include "lsp/backend.h"
#include "lsp/document_kind.h"
#include "lsp/document_revisions.h"
#include "lsp/document_store.h"
#include "utils/file_extension.h"

namespace qmk {

HandlerResult completion(Backend& backend, std::string_view uri, Position position) {
  return completion(backend, *take_sent_state(backend), uri, position);
}

HandlerResult completion(Backend& backend, const SentState& sent, std::string_view uri, Position position) {
  PendingTask counted(backend);
  // One cache for all requests, created on the first call, so the JSON of a symbol list can be
  // reused between them.
  static SymbolItemsJsonCache symbols_json;
  const bool localisation = is_localisation_path(uri);
  const DocumentText text = sent.text(uri);
  const CompletionRequest request{
      uri,
      position,
      text,
      [&backend, uri, &text]() -> std::shared_ptr<const ParsedFile> {
        auto parse = parse_of_text(backend, uri, text);
        return parse ? parse->first : nullptr;
      },
      localisation ? std::string() : map_config_for_path(backend, uri).adjacencies,
      *backend.symbol_index,
      backend.completion_names.get(*backend.symbol_index),
  };
  const auto answer = compute_completions(request);
  if (!answer) return Json(nullptr);
  const auto names = answer->symbols ? symbols_json.get(answer->symbols) : nullptr;
  // The cached text is passed as a view, so names must stay alive until the answer has been put
  // together. An answer without symbols passes an empty view.
  return JsonText(completion_answer_json(*answer, names ? std::string_view(*names) : std::string_view()));
}

}  // namespace qmk
