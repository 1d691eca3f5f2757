#include "lsp/feature_routes.h"

#include <string>
#include <utility>

#include "lsp/backend.h"
#include "lsp/completion_handler.h"
#include "lsp/definition_handler.h"
#include "lsp/hover_handler.h"
#include "protocol/protocol_types.h"
#include "lsp/references_handler.h"
#include "lsp/router.h"
#include "lsp/text_range.h"
#include "parser/csv_formatter.h"
#include "parser/loc_formatter.h"

namespace qmk {
namespace {

TextDocumentPositionParams position_params(const Json& params) { return params.get<TextDocumentPositionParams>(); }

std::string document_uri(const Json& params) { return params.at("textDocument").at("uri").get<std::string>(); }

// A route whose feature is not built yet: counted, and answered as for a
// missing result.
void route_missing_feature(Router& router, Backend& backend, std::string method, Json missing) {
  router.on_request(std::move(method), [&backend, missing = std::move(missing)](const Json&, std::stop_token) {
    PendingTask counted(backend);
    return HandlerResult(missing);
  });
}

// An advertised request whose feature is not built yet and that is not
// counted: answered with a null result.
void route_unbuilt_feature(Router& router, std::string method) {
  router.on_request(std::move(method), [](const Json&, std::stop_token) { return HandlerResult(Json(nullptr)); });
}

}  // namespace

Json format_document(Backend& backend, std::string_view uri) {
  PendingTask counted(backend);
  const auto text = backend.documents->get(uri);
  if (!text) return Json(nullptr);
  std::string formatted;
  if (uri.ends_with(".yml")) {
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
  route_missing_feature(router, backend, "textDocument/codeAction", nullptr);
  route_missing_feature(router, backend, "workspace/symbol", Json::array());
  route_missing_feature(router, backend, "textDocument/semanticTokens/full", nullptr);
  route_missing_feature(router, backend, "textDocument/semanticTokens/range", nullptr);
  route_missing_feature(router, backend, "textDocument/documentSymbol", nullptr);
  route_missing_feature(router, backend, "textDocument/documentColor", Json::array());
  route_missing_feature(router, backend, "textDocument/colorPresentation", Json::array());

  route_unbuilt_feature(router, "textDocument/prepareRename");
  route_unbuilt_feature(router, "textDocument/rename");
  route_unbuilt_feature(router, "textDocument/prepareCallHierarchy");
  route_unbuilt_feature(router, "callHierarchy/incomingCalls");
  route_unbuilt_feature(router, "callHierarchy/outgoingCalls");
}

}  // namespace qmk
