#pragma once

#include <functional>
#include <stop_token>

#include "protocol/json.h"
#include "scanner/ignore_patterns.h"

namespace qmk {

class Backend;
class Config;

// What a settings change does to the workspace diagnostic scan.
enum class WorkspaceScanAction { Keep, Start, Stop };

// What a settings change asks for beyond storing values.
struct SettingsOutcome {
  bool stored = false;  // a `hoi4` section was read
  // Start: the scan is on and was off, or a setting it reads changed (the
  // ignore lists, scope validation, styling). Stop: it was on and is off.
  WorkspaceScanAction workspace_scan = WorkspaceScanAction::Keep;
};

// After a change of the `ignoreFiles` list from `before`: the files that
// one list leaves out and the other does not are read again or purged, then
// the open documents under the roots that are not on disk or that the lists
// take differently are written from their editor text or purged, so the
// index and the known files are as a fresh start with the new list and the
// same documents open has them. Nothing when the list is the same.
void apply_ignore_files_change(Backend& backend, const IgnorePatterns& before);

// Stores the recognised members of `settings.hoi4` in `config`. Values of
// another JSON type leave their setting as it was.
SettingsOutcome apply_settings(Config& config, const Json& params);

// workspace/didChangeConfiguration: stores the settings, brings the index to
// a changed `ignoreFiles` list once the start-up has stored its scan, starts, restarts or
// stops the workspace diagnostic scan as the outcome says (it runs on the
// blocking pool, never on this worker), calls `ordered` (the next settings
// change may start from then on), then validates every open document again,
// one after the other. Changes must be stored in arrival order: each one
// compares the settings before and after it.
void did_change_configuration(Backend& backend, const Json& params, std::stop_token stop = {},
                              const std::function<void()>& ordered = {});

}  // namespace qmk
