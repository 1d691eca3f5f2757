/*
 * Binds the protocol's methods to the functions that serve them. The handlers hold the backend by
 * reference, so it must outlive the router's use of them. The notifications about documents,
 * watched files and settings pass release_notification_order on, which leaves the moment of its
 * use to the function they call.
 */
#include "lsp/handler.h"

#include "lsp/backend.h"
#include "lsp/commands.h"
#include "lsp/feature_routes.h"
#include "lsp/handshake.h"
#include "lsp/router.h"
#include "lsp/server.h"
#include "lsp/settings_change.h"
#include "lsp/startup_sequence.h"
#include "lsp/text_document_sync.h"
#include "lsp/watched_files.h"

namespace qmk {

void register_handlers(Router& router, Backend& backend) {
  router.on_request("initialize", [&backend](const Json& params, std::stop_token) -> HandlerResult {
    // The start-up validates every open document once its scan is stored.
    backend.index_pending.store(true);
    // Runs after index_pending is set, so the flag is already up when the client receives this
    // answer and goes on to send "initialized".
    return initialize(*backend.config, params);
  });
  // Only answers null, as the protocol asks; nothing on the backend changes here.
  router.on_request("shutdown", [](const Json&, std::stop_token) -> HandlerResult { return Json(nullptr); });
  router.on_request("workspace/executeCommand", [&backend](const Json& params, std::stop_token) -> HandlerResult {
    return execute_command(backend, params);
  });

  // The start-up hangs on this notification and not on "initialize", because the client sends it
  // only after it has the server's capabilities.
  router.on_notification("initialized", [&backend](const Json&, std::stop_token) { start_initialized(backend); });
  router.on_notification("workspace/didChangeConfiguration", [&backend](const Json& params, std::stop_token stop) {
    did_change_configuration(backend, params, stop, release_notification_order);
  });
  router.on_notification("workspace/didChangeWatchedFiles", [&backend](const Json& params, std::stop_token stop) {
    did_change_watched_files(backend, read_file_events(params), stop, release_notification_order);
  });
  // The parameters are mutable here so that the reader can take over the document's text instead
  // of copying it; the change and save routes do the same.
  router.on_notification("textDocument/didOpen", [&backend](Json& params, std::stop_token stop) {
    did_open(backend, read_did_open(std::move(params)), release_notification_order, stop);
  });
  router.on_notification("textDocument/didChange", [&backend](Json& params, std::stop_token stop) {
    did_change(backend, read_did_change(std::move(params)), release_notification_order, stop);
  });
  router.on_notification("textDocument/didSave", [&backend](Json& params, std::stop_token stop) {
    did_save(backend, read_did_save(std::move(params)), release_notification_order, stop);
  });
  // The stop token is not passed on, so a stop request does not reach did_close.
  router.on_notification("textDocument/didClose", [&backend](const Json& params, std::stop_token) {
    did_close(backend, read_did_close(params), release_notification_order);
  });
  register_feature_routes(router, backend);
}

}  // namespace qmk
