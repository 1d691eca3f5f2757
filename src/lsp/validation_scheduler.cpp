/*
 * Runs the checks of one open document on the scan pool while the calling thread waits for the
 * answer, then publishes it. The text is taken together with a sequence number and goes into a job
 * with a snapshot of handles and settings; the outcome comes back through a one-shot channel. The
 * running job and the waiting caller both compare the text pointer with the store's to notice
 * outdated work, and the sequence number orders the results at the publishing gate.
 */
#include "lsp/validation_scheduler.h"

#include <cstdio>
#include <exception>
#include <optional>
#include <utility>

#include <fmt/format.h>

#include "lsp/backend.h"
#include "lsp/document_keys.h"
#include "lsp/client_log.h"
#include "lsp/config.h"
#include "lsp/document_timings.h"
#include "lsp/run_time.h"
#include "utils/free_memory.h"
#include "utils/numbers.h"
#include "utils/uri.h"

namespace qmk {

namespace {

// The stored text and a validation sequence number, taken under one shard
// lock: a later number always goes with a text at least as new.
struct TextAtSequence {
  std::shared_ptr<const std::string> text;
  std::uint64_t sequence = 0;
};

std::optional<TextAtSequence> take_text(Backend& backend, std::string_view uri) {
  auto guard = backend.documents->lock_key(uri);
  const DocumentText* stored = guard.find(uri);
  if (!stored) return std::nullopt;
  TextAtSequence out;
  out.text = *stored;
  // Relaxed order is enough, since the shard lock already orders the calls for one document. A
  // counter at 4 hands out 5.
  out.sequence = backend.validation_sequence.fetch_add(1, std::memory_order_relaxed) + 1;
  return out;
}

// True when the store no longer holds `text` for `uri`: a newer text came, or the document closed.
bool superseded(const DocumentMap& documents, std::string_view uri, const DocumentText& text) {
  return documents.get(uri) != text;
}

void report_failure(Backend& backend, std::string_view uri, std::string_view why) {
  log_at_level(backend, LogLevel::Error,
               fmt::format("Validation of {} failed: {}; its previous diagnostics are kept", uri, why));
}

}  // namespace

ValidationContext snapshot_validation_context(const Backend& backend) {
  const Config& config = *backend.config;
  ValidationSettings settings{
      .styling_enabled = config.styling_enabled.load(std::memory_order_relaxed) != 0,
      .scope_validation_enabled = config.scope_validation_enabled.load(std::memory_order_relaxed) != 0,
      .game_path = config.game_path(),
      .ignore_localization = config.ignore_localization(),
  };
  return ValidationContext{backend.symbol_index, backend.documents,        backend.parsed_scripts,
                           backend.parsed_loc_files, std::move(settings), backend.scan_roots.load()};
}

void validate_document(Backend& backend, std::string_view uri, std::stop_token stop) {
  using Checks = std::vector<Diagnostic> (*)(const ValidationContext&, const DocumentIdentity&, std::string_view);
  validate_document(backend, uri, ContentValidator(static_cast<Checks>(&validate_content)), std::move(stop));
}

void validate_document(Backend& backend, std::string_view uri, const ContentValidator& validator,
                       std::stop_token stop) {
  if (backend.index_pending.load()) return;
  auto taken = take_text(backend, uri);
  if (!taken) return;

  auto [sender, receiver] = make_oneshot<ValidationOutcome>();
  ValidationContext context = snapshot_validation_context(backend);
  // The check owns copies of what it uses: the job may still be running after this call has timed
  // out, and `uri` is only a view.
  context.stop = StopCheck([documents = backend.documents, key = std::string(uri), text = taken->text] {
    return superseded(*documents, key, text);
  });
  static const std::vector<std::string> kNoRoots;
  // An open document's key was made when it opened; no link is resolved again.
  DocumentIdentity document = identify_document(uri, document_file_key(backend, uri),
                                                context.scan_roots ? *context.scan_roots : kNoRoots);
  // `document` is built before this because it reads the scan roots of the context that is moved
  // away here.
  auto job = std::make_shared<ValidationJob>(
      ValidationJob{std::move(document), std::move(context), taken->text, validator, std::move(sender)});
  backend.scan_pool->spawn([job] { validate_document_job(std::move(*job)); });
  // Leaves the pool's closure as the job's only owner. If that closure is destroyed without
  // running, the sender goes with it instead of being kept alive here during the wait.
  job.reset();
  // Counted from the hand-over, so time spent queued in the pool adds to the elapsed time.
  const auto start = std::chrono::steady_clock::now();

  // A timeout ends only this wait; the job is not told and may run on until it finishes or its
  // text is superseded.
  auto got = receiver.recv_for(backend.timings.validation_timeout, stop);
  if (got.status == RecvStatus::Cancelled) return;
  if (got.status != RecvStatus::Value) {
    std::fprintf(stderr, "[hoi4] validate_document: oneshot for %.*s lost or timed out\n",
                 static_cast<int>(uri.size()), uri.data());
    report_failure(backend, uri,
                   got.status == RecvStatus::TimedOut
                       ? fmt::format("no answer within {}", format_duration(backend.timings.validation_timeout))
                       : std::string("the validation job ended without an answer"));
    return;
  }
  // Asked again because the text may have changed after the job's last check. It comes before the
  // failure test so that a failure on an outdated text is not logged.
  if (got.value->stopped || superseded(*backend.documents, uri, taken->text)) return;
  if (!got.value->diagnostics) {
    report_failure(backend, uri, got.value->failure);
    return;
  }
  std::vector<Diagnostic> diagnostics = std::move(*got.value->diagnostics);

  const auto elapsed = std::max(std::chrono::nanoseconds::zero(), std::chrono::steady_clock::now() - start);
  if (is_slow_validation(elapsed))
    log_at_level(backend, LogLevel::Debug,
                 slow_validation_message(document_file_key(backend, uri).value_or(""), elapsed, diagnostics));

  clamp_ranges_to_text(diagnostics, *taken->text);
  // A newer text can still arrive after the test above, and its validation may publish first; the
  // number settles the order: once 7 is out, 6 is dropped.
  backend.diagnostics_gate.publish(backend.client, uri, taken->sequence, diagnostics);
  // Swapping with an empty vector gives up the capacity, which `clear()` would keep, before the
  // next line returns free memory.
  std::vector<Diagnostic>().swap(diagnostics);
  return_free_memory_after(taken->text->size());
}

// Each call waits for its own answer before the next document starts. A document closed before its
// turn has no stored text and is passed over by `take_text`.
void validate_open_documents(Backend& backend, std::stop_token stop, std::string_view except) {
  for (const std::string& uri : backend.documents->uris()) {
    if (stop.stop_requested()) return;
    if (uri == except || !parse_uri(uri)) continue;
    validate_document(backend, uri, stop);
  }
}

// Both handlers lead on to `send`, so a throwing check still answers and the caller need not wait
// for the timeout.
void validate_document_job(ValidationJob job) {
  ValidationOutcome outcome;
  try {
    outcome.diagnostics = job.validator(job.context, job.document, *job.text);
  } catch (const WorkStopped&) {
    // Needs its own handler ahead of the catch-all, or stopped work would be reported as a
    // failure.
    outcome.stopped = true;
  } catch (...) {
    const std::string message = panic_message(std::current_exception());
    std::fprintf(stderr, "[hoi4] validate_content PANICKED for %s: %s\n", job.document.uri.c_str(), message.c_str());
    outcome.failure = "validate_content panicked: " + message;
  }
  job.answer.send(std::move(outcome));
}

void summarize_diagnostic_codes(const std::vector<Diagnostic>& diagnostics, std::set<std::string>& codes) {
  for (const auto& d : diagnostics) {
    if (d.code) {
      codes.insert(*d.code);
      continue;
    }
    // The search is case-sensitive and one hit is enough: "unexpected brace" adds "styling", while
    // a code-less message with none of these words adds nothing.
    for (std::string_view word : {"styling", "trailing", "indent", "brace"}) {
      if (d.message.find(word) != std::string::npos) {
        codes.insert("styling");
        break;
      }
    }
  }
}

bool is_slow_validation(std::chrono::nanoseconds elapsed) { return elapsed > SLOW_VALIDATION_THRESHOLD; }

// The count covers all findings and the braces list distinct codes in sorted order: three findings
// that share the code "a" give 3 diags ({"a"}). Quotes and backslashes inside a code are escaped.
std::string slow_validation_message(std::string_view path, std::chrono::nanoseconds elapsed,
                                    const std::vector<Diagnostic>& diagnostics) {
  std::set<std::string> codes;
  summarize_diagnostic_codes(diagnostics, codes);
  std::string set_text = "{";
  for (const auto& code : codes) {
    if (set_text.size() > 1) set_text += ", ";
    set_text += '"';
    for (char c : code) {
      if (c == '"' || c == '\\') set_text += '\\';
      set_text += c;
    }
    set_text += '"';
  }
  set_text += '}';
  return fmt::format("\nValidated {} in {} \u2014 {} diags ({})", path, format_duration(elapsed), diagnostics.size(),
                     set_text);
}

}  // namespace qmk
