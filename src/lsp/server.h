#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "lsp/client.h"
#include "lsp/document_lanes.h"
#include "lsp/router.h"
#include "lsp/transport.h"

namespace qmk {

// Handlers that run at once.
inline constexpr std::size_t kMaxConcurrentHandlers = 4;
// prepareRename and rename run on workers of their own, at most this many
// at once, so the other requests never wait behind them.
inline constexpr std::size_t kMaxRenameHandlers = 2;
// The other requests that read the index run on workers of their own, in the
// order they took their state: a notification's index write may wait for
// the ones before it, so none of them queues behind a notification.
inline constexpr std::size_t kMaxIndexReaders = 4;

// How serving ended.
enum class ServingEnd { ExitNotification, EndOfInput };

// The JSON-RPC connection: reads frames, keeps the protocol's life cycle
// (initialize, shutdown, exit) and runs the handlers of `router()`. The
// notifications "textDocument/did*" of one document start one after another
// in arrival order (see release_notification_order), and so do the settings
// changes, the watched-file changes and `initialized`; a request naming a document starts
// after those sent before it; all else runs as it comes. The feature
// requests take what they read once every notification sent before them, of
// every lane, has done its ordered steps and before any later one starts
// (DocumentLanes); prepareRename and rename then run on workers of their
// own, the other requests that read the index on workers of theirs.
// `$/cancelRequest` stops the token of the running request with that id,
// which is then answered with the error "Request cancelled".
class LanguageServer {
 public:
  // Called once serving ends, with the exit status, before the running
  // handlers are stopped and joined; it may end the process.
  using EndHook = std::function<void(int status, ServingEnd why)>;

  LanguageServer(ByteSource& input, ByteSink& output);

  void set_end_hook(EndHook hook) { end_hook_ = std::move(hook); }

  Router& router() { return router_; }
  Client client() const { return Client(channel_); }

  // Serves until `exit` or the end of input. Returns the process exit status:
  // 1 when `exit` came without a `shutdown` before it, else 0.
  int serve();

 private:
  void dispatch(Request request);
  void answer(const Json& id, const HandlerResult& result);

  FrameReader reader_;
  FrameWriter writer_;
  std::shared_ptr<ClientChannel> channel_;
  Router router_;
  EndHook end_hook_;
};

}  // namespace qmk
