#include "lsp/settings_change.h"

#include <string>
#include <utility>

#include "lsp/backend.h"
#include "lsp/config.h"
#include "lsp/ignore_pattern_compiler.h"
#include "lsp/validation_scheduler.h"
#include "lsp/workspace_diagnostic_scan.h"
#include "utils/uri.h"

namespace qmk {

namespace {

const Json* object_member(const Json& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  if (it == object.end() || !it->is_object()) return nullptr;
  return &*it;
}

const Json* member(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

void store_flag(std::atomic<std::uint8_t>& flag, const Json& object, const char* key) {
  if (const Json* v = member(object, key); v && v->is_boolean()) flag.store(v->get<bool>() ? 1 : 0);
}

}  // namespace

SettingsOutcome apply_settings(Config& config, const Json& params, const std::function<void()>& before_rest) {
  SettingsOutcome outcome;
  const Json* settings = params.is_object() ? member(params, "settings") : nullptr;
  const Json* hoi4 = settings ? object_member(*settings, "hoi4") : nullptr;
  if (!hoi4) return outcome;
  outcome.stored = true;

  if (const Json* validator = object_member(*hoi4, "validator")) {
    // Escaped as at the handshake, so one setting means the same both ways.
    if (const Json* v = member(*validator, "ignoreLocalization"))
      if (auto patterns = compile_ignore_patterns(*v, true)) config.set_ignore_localization(std::move(*patterns));
    if (const Json* v = member(*validator, "ignoreFiles"))
      if (auto patterns = compile_ignore_patterns(*v, true)) config.set_ignore_files(std::move(*patterns));
    store_flag(config.scope_validation_enabled, *validator, "scopeValidationEnabled");
    if (const Json* scan = object_member(*validator, "workspaceScan")) {
      if (const Json* enabled = member(*scan, "enabled"); enabled && enabled->is_boolean()) {
        config.workspace_scan_enabled.store(enabled->get<bool>() ? 1 : 0);
        outcome.run_workspace_scan = enabled->get<bool>();
        if (outcome.run_workspace_scan && before_rest) before_rest();
      }
    }
  }
  if (const Json* styling = object_member(*hoi4, "styling")) {
    store_flag(config.styling_enabled, *styling, "enabled");
    store_flag(config.cosmetic_loc_indent, *styling, "cosmeticLocalizationIndentation");
  }
  if (const Json* level = member(*hoi4, "logLevel"); level && level->is_string())
    config.log_level.store(static_cast<std::uint8_t>(parse_log_level(level->get<std::string>())));
  return outcome;
}

void did_change_configuration(Backend& backend, const Json& params, std::stop_token stop) {
  PendingTask pending(backend);
  const SettingsOutcome outcome = apply_settings(*backend.config, params, [&backend, stop] {
    run_workspace_diagnostic_scan(backend, workspace_scan_root(backend), stop);
  });
  if (!outcome.stored) return;
  for (const std::string& uri : backend.documents->uris()) {
    if (stop.stop_requested()) return;
    if (!parse_uri(uri)) continue;
    validate_document(backend, uri, stop);
  }
}

}  // namespace qmk
