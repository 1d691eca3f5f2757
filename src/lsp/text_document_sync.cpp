#include "lsp/text_document_sync.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>
#include <variant>

#include "lsp/backend.h"
#include "index/indexed_files.h"
#include "index/scan_roots.h"
#include "lsp/client_log.h"
#include "lsp/document_jobs.h"
#include "lsp/document_keys.h"
#include "lsp/document_kind.h"
#include "lsp/document_revisions.h"
#include "lsp/index_write.h"
#include "lsp/document_store.h"
#include "protocol/protocol_types.h"
#include "lsp/validation_scheduler.h"
#include "lsp/watched_files.h"
#include "utils/file_text.h"
#include "utils/free_memory.h"
#include "utils/uri.h"
#include "scanner/incremental_update.h"

namespace qmk {

namespace {

void done(const OrderedStepsDone& ordered) {
  if (ordered) ordered();
}

template <typename T>
std::string failure_text(const TaskOutcome<T>& outcome) {
  return outcome.status == TaskStatus::Cancelled ? std::string("task cancelled") : outcome.panic;
}

template <typename T>
void report_parse_failure(const char* what, const TaskOutcome<T>& outcome) {
  std::fprintf(stderr, "[hoi4] %s task panicked: %s\n", what, failure_text(outcome).c_str());
}

// Parses a document's text on the blocking pool; a failed task gives the
// empty parse of the kind.
DocumentParse parse_on_blocking_pool(Backend& backend, DocumentText text, std::optional<std::string> path,
                                     bool localisation) {
  auto outcome = backend.run_time->blocking
                     .spawn([text = std::move(text), path = std::move(path), localisation] {
                       return parse_document_job(text, path, localisation);
                     })
                     .join();
  if (outcome.status == TaskStatus::Finished && outcome.value) return std::move(*outcome.value);
  report_parse_failure("Parse", outcome);
  if (localisation) return empty_loc_parse();
  return empty_script_parse();
}

// Runs an update of the file's index entries; true when names came or went,
// so other open documents may read otherwise now.
template <class Update>
bool update_names(Backend& backend, const std::string& path, Update&& update) {
  const FileNames before = names_of_file(*backend.symbol_index, path);
  update();
  const bool changed = names_of_file(*backend.symbol_index, path) != before;
  if (changed) backend.completion_names.names_changed();
  return changed;
}

// True while the document is open as `key` and holds `text`: no close, reopen
// or newer change came since that text was stored.
bool still_open_with(const Backend& backend, const std::string& uri, const std::string& key,
                     const DocumentText& text) {
  return backend.documents->get(uri) == text && backend.open_files.key_of(uri) == key;
}

}  // namespace

namespace {

// The string at `key` of `object`, moved out.
std::string take_string(Json& object, const char* key) {
  return std::move(object.at(key).get_ref<std::string&>());
}

// The document's version; none when it is absent, null or not a 32-bit integer.
std::optional<std::int32_t> version_of(const Json& document) {
  const auto it = document.find("version");
  if (it == document.end() || !it->is_number_integer()) return std::nullopt;
  const auto value = it->get<std::int64_t>();
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

}  // namespace

DidOpenParams read_did_open(Json params) {
  Json& item = params.at("textDocument");
  std::string uri = item.at("uri").get<std::string>();
  const auto version = version_of(item);
  return {std::move(uri), take_string(item, "text"), version};
}

DidChangeParams read_did_change(Json params) {
  const Json& document = params.at("textDocument");
  DidChangeParams out{document.at("uri").get<std::string>(), {}, version_of(document)};
  auto& changes = params.at("contentChanges").get_ref<Json::array_t&>();
  out.changes.reserve(changes.size());
  for (Json& change : changes) {
    ContentChange& c = out.changes.emplace_back();
    if (auto it = change.find("range"); it != change.end() && !it->is_null()) c.range = it->get<Range>();
    c.text = take_string(change, "text");
  }
  return out;
}

DidSaveParams read_did_save(Json params) {
  DidSaveParams out{params.at("textDocument").at("uri").get<std::string>(), std::nullopt};
  if (auto it = params.find("text"); it != params.end() && !it->is_null()) out.text = take_string(params, "text");
  return out;
}

DidCloseParams read_did_close(const Json& params) {
  return {params.at("textDocument").at("uri").get<std::string>()};
}

void did_open(Backend& backend, DidOpenParams params, const OrderedStepsDone& ordered, std::stop_token stop) {
  PendingTask pending(backend);
  // The requests before it read the index without it.
  const std::uint64_t epoch = backend.index_readers.epoch();
  write_changes_for_earlier_readers(backend, epoch);
  // One copy of the text, shared by the store, the parse and the validation.
  const DocumentText text = std::make_shared<const std::string>(std::move(params.text));
  // The file key is made once, here: every later step of the document and
  // every request naming it use this key, whatever spelling the URI has.
  const std::optional<std::string> key = file_key_of_uri(params.uri);
  if (key) backend.open_files.add(params.uri, *key);
  else backend.open_files.remove(params.uri);
  // Stamped first: whoever reads the new text reads a change after its state.
  const std::uint64_t generation = backend.revisions.changed(params.uri, key, params.version);
  backend.documents->insert(params.uri, text);
  backend.unindexed_changes.forget(params.uri);

  // The index takes the text before the next message starts, so a request
  // after the open reads it; only the checks come after.
  bool names_changed = false;
  switch (document_kind(backend, params.uri)) {
    case DocumentKind::Localisation: {
      const std::string path = key.value_or("");
      auto bom = backend.run_time->blocking.spawn([path] { return !path.empty() && has_bad_bom(path); }).join();
      if (bom.status == TaskStatus::Finished && bom.value && *bom.value)
        backend.symbol_index->bad_bom_files.insert(normalize_path_key(path));
      auto loc = backend.run_time->blocking
                     .spawn([text, path] { return parse_localisation(*text, path); })
                     .join();
      if (loc.status == TaskStatus::Finished && loc.value) {
        store_loc_document(backend, params.uri, text, std::move(*loc.value));
      } else {
        report_parse_failure("Loc parse", loc);
        store_loc_document(backend, params.uri, text, empty_loc_parse());
      }
      break;
    }
    case DocumentKind::MapData:
      break;
    case DocumentKind::Script: {
      auto parse = parse_on_blocking_pool(backend, text, std::nullopt, false);
      auto tree = std::get<ScriptParse>(parse).first;
      backend.parsed_scripts->insert(params.uri, std::get<ScriptParse>(std::move(parse)));
      // The editor's text is what the index holds for the file while it is
      // open. A close or a newer text that came meanwhile writes its own.
      if (key && tree) {
        const IndexWrite write(backend, epoch);
        if (still_open_with(backend, params.uri, *key, text)) {
          backend.revisions.wrote_index(generation);
          names_changed = update_names(backend, *key, [&] {
            update_index_for_open_document(*backend.symbol_index, *key, *tree, backend.config->ignore_files(),
                                           open_texts(backend));
          });
          backend.indexed_editor_texts.took(*key, *text);
        }
      }
      break;
    }
  }
  done(ordered);
  return_free_memory_after(text->size());
  validate_document(backend, params.uri, stop);
  if (names_changed) validate_open_documents(backend, stop, params.uri);
}

namespace {

// What a change carries through its pause: the token that a newer change or
// the close cancels, and its counts in the server's pending work.
struct PausedChange {
  std::shared_ptr<void> hold;  // released last: Backend may go once it is
  Backend& backend;
  std::string uri;
  std::shared_ptr<std::stop_source> token;
  DocumentText text;         // the text the change stored
  std::uint64_t generation;  // of the change's ordered steps
  std::uint64_t readers;     // the index readers before the change
  PendingTask pending;

  PausedChange(Backend& b, std::string u, std::shared_ptr<std::stop_source> t, DocumentText x, std::uint64_t g,
               std::uint64_t r)
      : hold(b.deferred.hold()),
        backend(b),
        uri(std::move(u)),
        token(std::move(t)),
        text(std::move(x)),
        generation(g),
        readers(r),
        pending(b) {}
};

// Writes a change's text of an open script to the index, the caller holding
// `index_writes` in a commit of the change, unless a close came since, `stop`
// says so, or the index took that text or a newer one already (a request may
// write an older text than the newest, the one of its state); true when the
// file's names changed.
bool write_change_under_lock(Backend& backend, const std::string& uri, const std::string& path,
                             const DocumentText& text, const std::shared_ptr<const ParsedFile>& tree,
                             std::uint64_t generation, const std::function<bool()>& stop = {}) {
  if ((stop && stop()) || backend.open_files.key_of(uri) != path || !backend.documents->contains(uri) ||
      !backend.unindexed_changes.holds(uri, text))
    return false;
  backend.revisions.wrote_index(generation);
  const bool names_changed = update_names(backend, path, [&] {
    update_index_for_document(*backend.symbol_index, path, *text, tree, backend.config->ignore_files(),
                              open_texts(backend));
  });
  backend.indexed_editor_texts.took(path, *text);
  backend.unindexed_changes.taken(uri, text);
  return names_changed;
}

// The same, taking `index_writes` for a commit of the readers' `epoch` the
// change came after.
bool write_change_to_index(Backend& backend, const std::string& uri, const std::string& path, const DocumentText& text,
                           const std::shared_ptr<const ParsedFile>& tree, std::uint64_t generation,
                           std::uint64_t epoch, const std::function<bool()>& stop = {}) {
  const IndexWrite write(backend, epoch);
  return write_change_under_lock(backend, uri, path, text, tree, generation, stop);
}

// The part of a change after its pause, on a blocking-pool thread: parses the
// text it stored, stores the parse, re-indexes and validates. A newer change
// (which stops this one a moment after storing its text) does all that for
// its own text: the index never takes a text before its change is stamped.
void finish_change(const PausedChange& change) {
  Backend& backend = change.backend;
  const std::string& uri = change.uri;
  const DocumentText& text = change.text;
  if (change.token->stop_requested() || backend.documents->get(uri) != text) return;
  bool names_changed = false;
  const DocumentKind kind = document_kind(backend, uri);
  if (kind != DocumentKind::MapData) {
    auto path = document_file_key(backend, uri);
    const bool localisation = kind == DocumentKind::Localisation;
    // A request that wrote the text early parsed it already, or is parsing
    // it: that parse serves. Else the older tree goes before the newer one
    // is built, so a huge document never holds two; a request in between
    // parses the stored text itself.
    const auto cached = localisation ? std::nullopt : backend.parsed_scripts->get(uri);
    const bool current = cached && cached->first && parse_is_current(*cached->first, *text);
    if (!localisation && !current) backend.parsed_scripts->remove(uri);
    // Already on a blocking thread: parsed here, so a burst of changes never
    // waits on the pool for a second thread.
    DocumentParse parse = localisation ? DocumentParse(empty_loc_parse()) : DocumentParse(empty_script_parse());
    try {
      if (localisation) parse = parse_document_job(text, path, true);
      else if (current) parse = *cached;
      else parse = backend.parses_in_flight.parse(text, [&] { return parse_script_job(text); });
    } catch (...) {
      std::fprintf(stderr, "[hoi4] Parse task panicked: %s\n", panic_message(std::current_exception()).c_str());
    }
    if (change.token->stop_requested()) return;
    if (auto* loc = std::get_if<LocFile>(&parse)) {
      store_loc_document(backend, uri, text, std::move(*loc));
    } else {
      auto& script = std::get<ScriptParse>(parse);
      auto tree = script.first;
      backend.parsed_scripts->insert(uri, std::move(script));
      // The requests before the change read the index without it.
      if (path)
        names_changed = write_change_to_index(backend, uri, *path, text, tree, change.generation, change.readers,
                                              [&] { return change.token->stop_requested(); });
    }
  }
  // A request that wrote the text early left the check of the others to this.
  names_changed = backend.unindexed_changes.take_names_changed(uri) || names_changed;
  // The older tree and the message that brought the text are gone by now.
  return_free_memory_after(text->size());
  validate_document(backend, uri, backend.lifetime.get_token());
  if (names_changed) validate_open_documents(backend, backend.lifetime.get_token(), uri);
}

}  // namespace

void did_change(Backend& backend, DidChangeParams params, const OrderedStepsDone& ordered, std::stop_token) {
  PendingTask pending(backend);
  // A change of a document that was never opened (or was closed) has no text
  // to apply to; storing it would open the document behind the editor's back.
  if (!backend.documents->contains(params.uri)) {
    done(ordered);
    log_at_level(backend, LogLevel::Warn, "didChange for a document that is not open ignored: " + params.uri);
    return;
  }
  if (params.changes.empty()) {
    done(ordered);
    return;
  }
  // Ranged changes apply to the stored text; a whole text replaces it.
  std::string changed;
  if (std::all_of(params.changes.begin(), params.changes.end(), [](const ContentChange& c) { return c.range; }))
    if (const DocumentText stored = backend.documents->get(params.uri)) changed = *stored;
  apply_content_changes(changed, params.changes);
  auto text = std::make_shared<const std::string>(std::move(changed));
  // Stamped first: whoever reads the new text reads a change after its state.
  const std::uint64_t generation =
      backend.revisions.changed(params.uri, file_key_of_uri(params.uri), params.version);
  backend.documents->insert(params.uri, text);
  // No request after the change has taken its state yet.
  const std::uint64_t readers = backend.index_readers.epoch();
  if (document_kind(backend, params.uri) == DocumentKind::Script)
    backend.unindexed_changes.add(params.uri, text, generation, readers);
  auto token = std::make_shared<std::stop_source>();
  if (auto previous = backend.pending_validations.insert(params.uri, token)) (*previous)->request_stop();
  done(ordered);

  // The pause is a timer: no thread waits it out. A newer change or the close
  // stops the token, and the rest never runs.
  auto change = std::make_shared<PausedChange>(backend, std::move(params.uri), token, std::move(text), generation, readers);
  backend.run_time->timer->call_after(backend.timings.debounce_delay, token->get_token(),
                                      [change] { finish_change(*change); });
}

void index_paused_changes(Backend& backend, const SentState& sent) {
  for (const UnindexedChanges::Entry& change : backend.unindexed_changes.entries()) {
    // The text of the request's state, also where a later change replaced
    // it; a change after the request is not the request's to write.
    if (sent.text(change.uri) != change.text) continue;
    const auto path = document_file_key(backend, change.uri);
    if (!path) continue;
    // Cached for the request, which reads the same text.
    const auto tree = current_script_parse(backend, change.uri, change.text);
    if (!backend.unindexed_changes.holds(change.uri, change.text)) continue;
    // The requests before the change do not see it.
    if (write_change_to_index(backend, change.uri, *path, change.text, tree, change.generation, change.readers))
      backend.unindexed_changes.names_changed(change.uri);
  }
}

void write_paused_changes_before(Backend& backend, std::uint64_t epoch) {
  std::vector<UnindexedChanges::Entry> changes = backend.unindexed_changes.entries();
  // In the order of their messages: each document's own are oldest first.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const UnindexedChanges::Entry& a, const UnindexedChanges::Entry& b) { return a.readers < b.readers; });
  for (const UnindexedChanges::Entry& change : changes) {
    if (change.readers >= epoch) break;
    const auto path = document_file_key(backend, change.uri);
    if (!path || !backend.unindexed_changes.holds(change.uri, change.text)) continue;
    const auto tree = current_script_parse(backend, change.uri, change.text);
    const IndexCommitScope commit(backend.index_readers.begin_commit(change.readers));
    if (write_change_under_lock(backend, change.uri, *path, change.text, tree, change.generation))
      backend.unindexed_changes.names_changed(change.uri);
  }
}

void did_save(Backend& backend, DidSaveParams params, const OrderedStepsDone& ordered, std::stop_token stop) {
  PendingTask pending(backend);
  // The requests before it read the index without it.
  const std::uint64_t epoch = backend.index_readers.epoch();
  write_changes_for_earlier_readers(backend, epoch);
  const DocumentText stored = backend.documents->get(params.uri);
  if (!stored) {
    // Not open here: the saved file is what the disk holds, as a watched
    // change reads it; a file outside the roots stays out of the index.
    // The index takes it before the next message starts.
    if (params.text) did_change_watched_files(backend, {FileEvent{params.uri, 2}}, stop, ordered);
    done(ordered);
    return;
  }
  const DocumentText text = params.text ? std::make_shared<const std::string>(std::move(*params.text)) : stored;
  const std::uint64_t generation = backend.revisions.index_change();

  auto path = document_file_key(backend, params.uri);
  bool names_changed = false;
  if (path) {
    // A close or a newer change that came meanwhile writes its own.
    const IndexWrite write(backend, epoch);
    if (still_open_with(backend, params.uri, *path, stored)) {
      backend.revisions.wrote_index(generation);
      names_changed = update_names(backend, *path, [&] {
        update_index_for_document(*backend.symbol_index, *path, *text, nullptr, backend.config->ignore_files(),
                                  open_texts(backend));
      });
      backend.indexed_editor_texts.took(*path, *text);
      backend.unindexed_changes.taken(params.uri, text);
    }
  }
  done(ordered);
  const DocumentKind kind = document_kind(backend, params.uri);
  if (kind != DocumentKind::MapData) {
    DocumentParse parse = parse_on_blocking_pool(backend, text, std::move(path), kind == DocumentKind::Localisation);
    if (auto* loc = std::get_if<LocFile>(&parse)) store_loc_document(backend, params.uri, text, std::move(*loc));
    else backend.parsed_scripts->insert(params.uri, std::get<ScriptParse>(std::move(parse)));
  }
  validate_document(backend, params.uri, stop);
  if (names_changed) validate_open_documents(backend, stop, params.uri);
}

void did_close(Backend& backend, const DidCloseParams& params, const OrderedStepsDone& ordered) {
  // The requests before it read the index without it.
  const std::uint64_t readers = backend.index_readers.epoch();
  const MessageEpoch epoch(readers);
  write_changes_for_earlier_readers(backend, readers);
  if (auto pending = backend.pending_validations.remove(params.uri)) pending->second->request_stop();
  // Stamped first, as a change is.
  const std::uint64_t generation = backend.revisions.closed(params.uri, file_key_of_uri(params.uri));
  auto closed = backend.documents->remove(params.uri);
  const std::optional<std::string> path = backend.open_files.remove(params.uri);
  backend.unindexed_changes.forget(params.uri);
  const bool written_early = backend.unindexed_changes.take_names_changed(params.uri);
  // The close puts the disk's or another document's text back in the index.
  backend.revisions.wrote_index(generation);
  const FileNames before = path ? names_of_file(*backend.symbol_index, *path) : FileNames{};
  backend.parsed_scripts->remove(params.uri);
  backend.parsed_loc_files->remove(params.uri);
  backend.diagnostics_gate.forget(params.uri);
  // The index is back to the disk (or another document's text) before the
  // next message starts, so a request after the close reads it without the
  // edits. The same file still open under another URI: its text counts now.
  const std::vector<std::string> others = path ? backend.open_files.uris_of(*path) : std::vector<std::string>{};
  const bool outside = path && closed && others.empty() && !is_under_scan_roots(backend, *path);
  if (!others.empty() || outside) {
    const IndexWrite write(backend);
    if (!others.empty()) {
      if (const DocumentText text = take_open_text(backend, *path))
        update_index_from_text(*backend.symbol_index, *path, *text, backend.config->ignore_files(),
                               open_texts(backend));
    } else if (backend.open_files.uris_of(*path).empty()) {
      // A scan never reads a file outside the roots: what its edits gave goes.
      purge_file_from_index(*backend.symbol_index, *path, backend.config->ignore_files(), open_texts(backend));
      backend.indexed_editor_texts.forget(*path);
    }
  }
  if (others.empty() && !outside && path && closed && closed->second) {
    // Edits that were never saved leave the index: the disk counts again,
    // unless the text the index took last is the disk's. The closed text may
    // be a newer one that never reached the index.
    const std::string key = *path;
    std::optional<TextPrint> indexed;
    bool reopened = false;
    {
      const IndexWrite write(backend);
      // Opened again meanwhile: that document's writes hold the index now.
      reopened = !backend.open_files.uris_of(key).empty();
      if (!reopened) indexed = backend.indexed_editor_texts.forget(key);
    }
    if (!reopened) {
      auto disk = backend.run_time->blocking.spawn([key] { return read_utf8_file(key); }).join();
      const TextPrint last = indexed ? *indexed : text_print(*closed->second);
      const bool unchanged =
          disk.status == TaskStatus::Finished && disk.value && *disk.value && text_print(**disk.value) == last;
      if (!unchanged) refresh_file_from_disk(backend, key);
    }
  }
  // The index went back to the disk (or out): other documents may read otherwise now.
  const bool names_moved = written_early || (path && names_of_file(*backend.symbol_index, *path) != before);
  if (names_moved) {
    const IndexWrite write(backend);
    backend.completion_names.names_changed();
  }
  done(ordered);
  backend.symbol_index->purge_interner();
  if (names_moved) validate_open_documents(backend, backend.lifetime.get_token(), params.uri);
}

}  // namespace qmk
