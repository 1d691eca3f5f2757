#include "lsp/feature_routes.h"

#include <string>
#include <utility>

#include "lsp/backend.h"
#include "lsp/call_hierarchy_handler.h"
#include "lsp/code_action_handler.h"
#include "lsp/color_handler.h"
#include "lsp/completion_handler.h"
#include "lsp/definition_handler.h"
#include "lsp/hover_handler.h"
#include "protocol/protocol_types.h"
#include "lsp/references_handler.h"
#include "lsp/rename_handler.h"
#include "lsp/router.h"
#include "lsp/semantic_tokens_handler.h"
#include "lsp/symbols_handler.h"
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
  PendingTask counted(backend);
  const auto text = backend.documents->get(uri);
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

void register_feature_routes(Router& router, Backend& backend) {
  router.on_request("textDocument/definition", [&backend](const Json& params, std::stop_token) -> HandlerResult {
    const auto p = position_params(params);
    return goto_definition(backend, p.text_document.uri, p.position);
  });
  router.on_request("textDocument/references", [&backend](const Json& params, std::stop_token stop) -> HandlerResult {
    const auto p = position_params(params);
    return references(backend, p.text_document.uri, p.position, std::move(stop));
  });
  router.on_request("textDocument/hover", [&backend](const Json& params, std::stop_token) -> HandlerResult {
    const auto p = position_params(params);
    return hover(backend, p.text_document.uri, p.position);
  });
  router.on_request("textDocument/formatting", [&backend](const Json& params, std::stop_token) -> HandlerResult {
    return format_document(backend, document_uri(params));
  });

  router.on_request("textDocument/completion", [&backend](const Json& params, std::stop_token) -> HandlerResult {
    const auto p = position_params(params);
    return completion(backend, p.text_document.uri, p.position);
  });
  router.on_request("textDocument/codeAction", [&backend](const Json& params, std::stop_token) -> HandlerResult {
    return code_action(backend, params);
  });
  router.on_request("workspace/symbol", [&backend](const Json& params, std::stop_token stop) -> HandlerResult {
    return workspace_symbols(backend, workspace_symbol_query(params), stop);
  });
  router.on_request("textDocument/semanticTokens/full", [&backend](const Json& params, std::stop_token) -> HandlerResult {
    return semantic_tokens_full(backend, document_uri(params));
  });
  router.on_request("textDocument/semanticTokens/range", [&backend](const Json& params, std::stop_token) -> HandlerResult {
    return semantic_tokens_range(backend, document_uri(params), params.at("range").get<Range>());
  });
  router.on_request("textDocument/documentSymbol", [&backend](const Json& params, std::stop_token) -> HandlerResult {
    return document_symbols(backend, document_uri(params));
  });
  router.on_request("textDocument/documentColor", [&backend](const Json& params, std::stop_token) -> HandlerResult {
    return document_color(backend, params);
  });
  router.on_request("textDocument/colorPresentation", [&backend](const Json& params, std::stop_token) -> HandlerResult {
    return color_presentation(backend, params);
  });

  // Both answer for the documents as the client had sent them: the state is
  // taken before any later message starts, the search runs after.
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
  router.on_request("textDocument/prepareCallHierarchy", [&backend](const Json& params, std::stop_token) -> HandlerResult {
    return prepare_call_hierarchy(backend, params);
  });
  router.on_request("callHierarchy/incomingCalls", [&backend](const Json& params, std::stop_token) -> HandlerResult {
    return incoming_calls(backend, params);
  });
  router.on_request("callHierarchy/outgoingCalls", [&backend](const Json& params, std::stop_token) -> HandlerResult {
    return outgoing_calls(backend, params);
  });
}

}  // namespace qmk
