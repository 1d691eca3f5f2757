#pragma once

#include <functional>
#include <stop_token>

#include "protocol/json.h"

namespace qmk {

class Backend;
class Config;

// What a settings change asks for beyond storing values.
struct SettingsOutcome {
  bool stored = false;          // a `hoi4` section was read
  bool run_workspace_scan = false;
};

// Stores the recognised members of `settings.hoi4` in `config`. The
// validator group is stored first; when its workspace scan arrives enabled,
// `before_rest` runs (the scan) before the styling and log level are stored.
// Values of another JSON type leave their setting as it was.
SettingsOutcome apply_settings(Config& config, const Json& params, const std::function<void()>& before_rest = {});

// workspace/didChangeConfiguration: stores the settings, runs the workspace
// diagnostic scan when it arrives enabled, then validates every open
// document again, one after the other.
void did_change_configuration(Backend& backend, const Json& params, std::stop_token stop = {});

}  // namespace qmk
