#include "lsp/handler.h"

#include "backend.h"
#include "lsp/commands.h"
#include "lsp/handshake.h"
#include "lsp/router.h"

namespace qmk {

void register_handlers(Router& router, Backend& backend) {
  router.on_request("initialize", [&backend](const Json& params, std::stop_token) -> HandlerResult {
    return initialize(*backend.config, params);
  });
  router.on_request("shutdown", [](const Json&, std::stop_token) -> HandlerResult { return Json(nullptr); });
  router.on_request("workspace/executeCommand", [&backend](const Json& params, std::stop_token) -> HandlerResult {
    return execute_command(backend, params);
  });
}

}  // namespace qmk
