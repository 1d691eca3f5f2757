/*
 * Applies a settings notification to the shared configuration and brings the index, the workspace
 * scan and the open documents in line with it. Scan inputs are captured before and after the
 * settings are stored, and their difference decides whether the scan starts, stops or is left
 * alone. A changed ignore list is handled by refreshing just the files whose treatment it alters.
 * Order matters throughout: earlier readers' changes are written first, the old ignore list is
 * saved before it is replaced, and validation comes last.
 */
#include "lsp/settings_change.h"

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <re2/re2.h>

#include "index/derived_tables.h"
#include "lsp/backend.h"
#include "lsp/config.h"
#include "lsp/document_keys.h"
#include "lsp/index_write.h"
#include "lsp/ignore_pattern_compiler.h"
#include "lsp/startup_sequence.h"
#include "lsp/watched_files.h"
#include "lsp/validation_scheduler.h"
#include "lsp/workspace_scan_runs.h"
#include "scanner/file_scan_kinds.h"
#include "utils/uri.h"

namespace qmk {

namespace {

// A missing key and a value of the wrong type both give null, so callers skip that section. The
// pointer refers into the caller's JSON and must not outlive it.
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

// The settings the workspace diagnostic scan reads: its switch, the walk's
// ignore list and what validation reads.
struct WorkspaceScanInputs {
  bool enabled = false;
  bool styling = false;
  bool scope_validation = false;
  std::vector<std::string> ignore_files;
  std::vector<std::string> ignore_localization;
  friend bool operator==(const WorkspaceScanInputs&, const WorkspaceScanInputs&) = default;
};

// Gives compiled patterns a comparable form, since recompiling the same setting yields new
// objects. No list and an empty list look alike, but the same patterns in another order count as a
// change.
std::vector<std::string> pattern_texts(const IgnorePatterns& patterns) {
  std::vector<std::string> out;
  if (patterns)
    for (const auto& re : *patterns) out.push_back(re->pattern());
  return out;
}

WorkspaceScanInputs workspace_scan_inputs(const Config& config) {
  return WorkspaceScanInputs{config.workspace_scan_enabled.load() != 0, config.styling_enabled.load() != 0,
                             config.scope_validation_enabled.load() != 0, pattern_texts(config.ignore_files()),
                             pattern_texts(config.ignore_localization())};
}

// A missing or non-boolean value leaves the flag as it was, so a partial settings object changes
// only what it names.
void store_flag(std::atomic<std::uint8_t>& flag, const Json& object, const char* key) {
  if (const Json* v = member(object, key); v && v->is_boolean()) flag.store(v->get<bool>() ? 1 : 0);
}

}  // namespace

SettingsOutcome apply_settings(Config& config, const Json& params) {
  SettingsOutcome outcome;
  const Json* settings = params.is_object() ? member(params, "settings") : nullptr;
  const Json* hoi4 = settings ? object_member(*settings, "hoi4") : nullptr;
  if (!hoi4) return outcome;
  outcome.stored = true;
  // Must be taken before the first store below, or the comparison at the end would find no
  // difference.
  const WorkspaceScanInputs before = workspace_scan_inputs(config);

  if (const Json* validator = object_member(*hoi4, "validator")) {
    // Escaped as at the handshake, so one setting means the same both ways.
    if (const Json* v = member(*validator, "ignoreLocalization"))
      if (auto patterns = compile_ignore_patterns(*v, true)) config.set_ignore_localization(std::move(*patterns));
    // When the patterns do not compile to a list, the previous one stays in force.
    if (const Json* v = member(*validator, "ignoreFiles"))
      if (auto patterns = compile_ignore_patterns(*v, true)) config.set_ignore_files(std::move(*patterns));
    store_flag(config.scope_validation_enabled, *validator, "scopeValidationEnabled");
    if (const Json* scan = object_member(*validator, "workspaceScan"))
      store_flag(config.workspace_scan_enabled, *scan, "enabled");
  }
  if (const Json* styling = object_member(*hoi4, "styling")) {
    store_flag(config.styling_enabled, *styling, "enabled");
    store_flag(config.cosmetic_loc_indent, *styling, "cosmeticLocalizationIndentation");
  }
  if (const Json* level = member(*hoi4, "logLevel"); level && level->is_string())
    config.log_level.store(static_cast<std::uint8_t>(parse_log_level(level->get<std::string>())));

  const WorkspaceScanInputs after = workspace_scan_inputs(config);
  // With the scan off before and after, other changes request nothing. With it on both times,
  // turning styling on makes the snapshots differ and asks for a start. The cosmetic indentation
  // flag and the log level are not in the snapshot, so they never do.
  if (!after.enabled) {
    if (before.enabled) outcome.workspace_scan = WorkspaceScanAction::Stop;
  } else if (!before.enabled || !(before == after)) {
    outcome.workspace_scan = WorkspaceScanAction::Start;
  }
  return outcome;
}

void apply_ignore_files_change(Backend& backend, const IgnorePatterns& before) {
  const IgnorePatterns now = backend.config->ignore_files();
  if (pattern_texts(before) == pattern_texts(now)) return;
  std::vector<std::string> changed;
  if (const auto roots = backend.scan_roots.load()) {
    for (const std::string& root : *roots) {
      // Walks the same root under the old and the new list, so the differences come from the
      // patterns and not from a record of earlier scans.
      std::vector<std::string> old_files = files_on_disk_below(backend, root, before);
      std::vector<std::string> new_files = files_on_disk_below(backend, root, now);
      // The symmetric difference needs sorted input. With old files a, b and new files b, c it
      // yields a, now ignored, and c, now taken; b is not refreshed.
      std::sort(old_files.begin(), old_files.end());
      std::sort(new_files.begin(), new_files.end());
      std::set_symmetric_difference(old_files.begin(), old_files.end(), new_files.begin(), new_files.end(),
                                    std::back_inserter(changed));
    }
  }
  for (const std::string& file : changed) refresh_file(backend, file);
  // Then, as the start-up does after its scan, the open documents whose text
  // the index holds and that no listing has (not on disk) or the new list
  // takes otherwise. An unsaved one hides, or is hidden by, another root's
  // file at its place only when it is written itself.
  std::set<std::string> opened;
  // Two URIs may lead to one key; the set makes that file refresh once.
  for (const std::string& uri : backend.documents->uris()) {
    const auto key = document_file_key(backend, uri);
    if (!key || !index_takes_editor_text(*key) || !is_under_scan_roots(backend, *key)) continue;
    if (!walk_finds_file(*key) || file_scan_kinds(*key, before).read != file_scan_kinds(*key, now).read)
      opened.insert(*key);
  }
  for (const std::string& file : opened) refresh_file(backend, file);
  // Taken after the refreshes and held to the end, so the known files, the derived tables and the
  // completion names are updated within one write.
  const IndexWrite write(backend);
  if (const auto workspace = backend.config->workspace_root())
    record_known_files(*backend.symbol_index, *workspace, *backend.config);
  refresh_derived_tables(backend);
  backend.completion_names.names_changed(backend.name_index.load());
}

void did_change_configuration(Backend& backend, const Json& params, std::stop_token stop,
                              const std::function<void()>& ordered) {
  PendingTask pending(backend);
  backend.revisions.changed_everything();
  // The requests before the change read the index without it.
  const std::uint64_t readers = backend.index_readers.epoch();
  const MessageEpoch epoch(readers);
  write_changes_for_earlier_readers(backend, readers);
  // Saved here because the next call may replace the list, and the comparison needs the old one.
  const IgnorePatterns ignored_before = backend.config->ignore_files();
  const SettingsOutcome outcome = apply_settings(*backend.config, params);
  // Before that the start-up compares the list it walked with the new one.
  if (!backend.index_pending.load()) apply_ignore_files_change(backend, ignored_before);
  if (outcome.workspace_scan == WorkspaceScanAction::Start) start_workspace_scan(backend);
  if (outcome.workspace_scan == WorkspaceScanAction::Stop) stop_workspace_scan(backend);
  // Called once the settings, index and scan steps are done, even if nothing was stored, and
  // before validation, so whoever waits for the ordered part does not wait for the documents to be
  // validated.
  if (ordered) ordered();
  // Without a "hoi4" object no setting changed, so the open documents need no new validation.
  if (!outcome.stored) return;
  validate_open_documents(backend, stop);
}

}  // namespace qmk
