#include "lsp/feature_routes.h"

#include <functional>
#include <string>
#include <utility>

#include "lsp/backend.h"
#include "lsp/call_hierarchy_handler.h"
#include "lsp/code_action_handler.h"
#include "lsp/color_handler.h"
#include "lsp/completion_handler.h"
#include "lsp/definition_handler.h"
#include "lsp/document_revisions.h"
#include "lsp/hover_handler.h"
#include "index/index_versions.h"
#include "protocol/protocol_types.h"
#include "lsp/references_handler.h"
#include "lsp/rename_handler.h"
#include "lsp/router.h"
#include "lsp/semantic_tokens_handler.h"
#include "lsp/symbols_handler.h"
#include "lsp/text_document_sync.h"
#include "lsp/text_range.h"
#include "parser/csv_formatter.h"
#include "parser/loc_formatter.h"
#include "utils/file_extension.h"

namespace qmk {
namespace {

TextDocumentPositionParams position_params(const Json& params) { return params.get<TextDocumentPositionParams>(); }

std::string document_uri(const Json& params) { return params.at("textDocument").at("uri").get<std::string>(); }

}  // namespace

Json format_document(Backend& backend, std::string_view uri) {
  return format_document(backend, *take_sent_state(backend), uri);
}

Json format_document(Backend& backend, const SentState& sent, std::string_view uri) {
  PendingTask counted(backend);
  const auto text = sent.text(uri);
  if (!text) return Json(nullptr);
  std::string formatted;
  if (is_localisation_path(uri)) {
    formatted = format_localisation(*text, backend.config->cosmetic_loc_indent.load(std::memory_order_relaxed) != 0);
  } else if (uri.ends_with(".csv")) {
    formatted = format_csv(*text, ';');
  } else {
    return Json(nullptr);
  }
  Json edit = Json::object();
  edit["range"] = Range{Position{0, 0}, end_of_text_position(*text)};
  edit["newText"] = std::move(formatted);
  return Json::array({std::move(edit)});
}

namespace {

// Whether a request's answer reads the index a document's change writes,
// besides the documents' texts (the tables rebuilt as a whole are not).
enum class Reads { Texts, Index };

using StateAnswer = std::function<HandlerResult(const Json& params, const SentState& sent, std::stop_token stop)>;

// A request that answers for the state the client had sent when it sent it:
// the open documents' texts are taken before any later message starts; an
// answer that reads the index registers as its reader there and reads it
// through its view, so what a later message writes meanwhile stays out of
// its sight, and first writes to it the changes of that state still in their
// edit pause. The answer keeps the request's parameters, moved, never copied.
void on_state_request(Router& router, Backend& backend, std::string method, Reads reads, StateAnswer answer) {
  const bool reads_index = reads == Reads::Index;
  router.on_taking_request(
      std::move(method),
      [&backend, reads_index, answer = std::move(answer)](Json& params) {
        IndexReaders::Reading reading = reads_index ? backend.index_readers.begin() : IndexReaders::Reading();
        return RequestRun([&backend, reading = std::move(reading), answer, params = std::move(params),
                           sent = take_sent_state(backend)](std::stop_token stop) {
          if (reading) index_paused_changes(backend, *sent);
          const IndexViewScope view(reading.view());
          return answer(params, *sent, std::move(stop));
        });
      },
      reads_index);
}

}  // namespace

void register_feature_routes(Router& router, Backend& backend) {
  auto state_request = [&](std::string method, Reads reads, StateAnswer answer) {
    on_state_request(router, backend, std::move(method), reads, std::move(answer));
  };
  state_request("textDocument/definition", Reads::Index,
                [&backend](const Json& params, const SentState& sent, std::stop_token) -> HandlerResult {
    const auto p = position_params(params);
    return goto_definition(backend, sent, p.text_document.uri, p.position);
  });
  state_request("textDocument/references", Reads::Index,
                [&backend](const Json& params, const SentState& sent, std::stop_token stop) -> HandlerResult {
    const auto p = position_params(params);
    return references(backend, sent, p.text_document.uri, p.position, std::move(stop));
  });
  state_request("textDocument/hover", Reads::Index,
                [&backend](const Json& params, const SentState& sent, std::stop_token) -> HandlerResult {
    const auto p = position_params(params);
    return hover(backend, sent, p.text_document.uri, p.position);
  });
  state_request("textDocument/formatting", Reads::Texts,
                [&backend](const Json& params, const SentState& sent, std::stop_token) -> HandlerResult {
    return format_document(backend, sent, document_uri(params));
  });
  state_request("textDocument/completion", Reads::Index,
                [&backend](const Json& params, const SentState& sent, std::stop_token) -> HandlerResult {
    const auto p = position_params(params);
    return completion(backend, sent, p.text_document.uri, p.position);
  });
  state_request("textDocument/codeAction", Reads::Index,
                [&backend](const Json& params, const SentState& sent, std::stop_token) -> HandlerResult {
    return code_action(backend, sent, params);
  });
  state_request("workspace/symbol", Reads::Index,
                [&backend](const Json& params, const SentState& sent, std::stop_token stop) -> HandlerResult {
    return workspace_symbols(backend, sent, workspace_symbol_query(params), stop);
  });
  state_request("textDocument/semanticTokens/full", Reads::Texts,
                [&backend](const Json& params, const SentState& sent, std::stop_token) -> HandlerResult {
    return semantic_tokens_full(backend, sent, document_uri(params));
  });
  state_request("textDocument/semanticTokens/range", Reads::Texts,
                [&backend](const Json& params, const SentState& sent, std::stop_token) -> HandlerResult {
    return semantic_tokens_range(backend, sent, document_uri(params), params.at("range").get<Range>());
  });
  state_request("textDocument/documentSymbol", Reads::Texts,
                [&backend](const Json& params, const SentState& sent, std::stop_token) -> HandlerResult {
    return document_symbols(backend, sent, document_uri(params));
  });
  state_request("textDocument/documentColor", Reads::Texts,
                [&backend](const Json& params, const SentState& sent, std::stop_token) -> HandlerResult {
    return document_color(backend, sent, params);
  });
  state_request("textDocument/colorPresentation", Reads::Texts,
                [&backend](const Json& params, const SentState& sent, std::stop_token) -> HandlerResult {
    return color_presentation(backend, sent, params);
  });

  // Both answer for the documents as the client had sent them: the state is
  // taken before any later message starts, the search runs after.
  // They register as no index reader: a rename may read the whole game, and
  // no later write waits for it. It answers ContentModified instead once a
  // later message wrote the index.
  router.on_taking_request("textDocument/prepareRename", [&backend](const Json& params) -> RequestRun {
    auto p = position_params(params);
    return [&backend, p = std::move(p), sent = take_sent_state(backend)](std::stop_token stop) {
      return prepare_rename(backend, sent, p.text_document.uri, p.position, std::move(stop));
    };
  });
  router.on_taking_request("textDocument/rename", [&backend](const Json& params) -> RequestRun {
    auto p = position_params(params);
    return [&backend, p = std::move(p), name = params.at("newName").get<std::string>(),
            sent = take_sent_state(backend)](std::stop_token stop) {
      return rename_symbol(backend, sent, p.text_document.uri, p.position, name, std::move(stop));
    };
  });
  state_request("textDocument/prepareCallHierarchy", Reads::Index,
                [&backend](const Json& params, const SentState& sent, std::stop_token) -> HandlerResult {
    return prepare_call_hierarchy(backend, sent, params);
  });
  state_request("callHierarchy/incomingCalls", Reads::Index,
                [&backend](const Json& params, const SentState& sent, std::stop_token) -> HandlerResult {
    return incoming_calls(backend, sent, params);
  });
  state_request("callHierarchy/outgoingCalls", Reads::Index,
                [&backend](const Json& params, const SentState& sent, std::stop_token) -> HandlerResult {
    return outgoing_calls(backend, sent, params);
  });
}

}  // namespace qmk
