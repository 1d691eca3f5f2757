#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "lsp/content_changes.h"
#include "protocol/json.h"

namespace qmk {

class Backend;
struct SentState;

// `version`: the client's number of the text, when it gave one.
struct DidOpenParams {
  std::string uri;
  std::string text;
  std::optional<std::int32_t> version;
};

// The content changes in the order the notification lists them.
struct DidChangeParams {
  std::string uri;
  std::vector<ContentChange> changes;
  std::optional<std::int32_t> version;
};

struct DidSaveParams {
  std::string uri;
  std::optional<std::string> text;
};

struct DidCloseParams {
  std::string uri;
};

// Readers of the notifications' parameters; they throw Json::exception on a
// missing member or a wrong type. The texts are moved out of the parameters,
// so a huge document is never held twice.
DidOpenParams read_did_open(Json params);
DidChangeParams read_did_change(Json params);
DidSaveParams read_did_save(Json params);
DidCloseParams read_did_close(const Json& params);

// Called once a handler has done the steps that must keep the arrival order
// of one document's notifications (storing its text, swapping its pending
// token); later notifications of the document may start from then on.
using OrderedStepsDone = std::function<void()>;

// The four document notifications. `stop` ends their waits early (server
// shutdown); nothing is published then. A change of a document that is not
// open is ignored with a log line.
void did_open(Backend& backend, DidOpenParams params, const OrderedStepsDone& ordered = {},
              std::stop_token stop = {});
void did_change(Backend& backend, DidChangeParams params, const OrderedStepsDone& ordered = {},
                std::stop_token stop = {});
void did_save(Backend& backend, DidSaveParams params, const OrderedStepsDone& ordered = {},
              std::stop_token stop = {});
void did_close(Backend& backend, const DidCloseParams& params, const OrderedStepsDone& ordered = {});

// Writes to the index the changes of `sent` whose edit pause still runs, so
// a request reads the index as the messages before it leave it; their
// checks still wait for the pause, which then checks the other documents
// too where the names of the file changed.
void index_paused_changes(Backend& backend, const SentState& sent);

// Under the lock of index writes: writes every change still in its pause
// that came before the readers' `epoch`, in the order of the changes, each as
// a commit of its own, so the readers after it read it.
void write_paused_changes_before(Backend& backend, std::uint64_t epoch);

}  // namespace qmk
