#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "lsp/oneshot.h"
#include "protocol/protocol_types.h"
#include "validation/pipeline.h"

namespace qmk {

class Backend;

// The handles and settings a validation started now runs on.
ValidationContext snapshot_validation_context(const Backend& backend);

// The checks run for one document; validate_content outside tests.
using ContentValidator =
    std::function<std::vector<Diagnostic>(const ValidationContext&, const DocumentIdentity&, std::string_view text)>;

// What a validation job answers: the diagnostics, or why there are none.
struct ValidationOutcome {
  std::optional<std::vector<Diagnostic>> diagnostics;
  std::string failure;
  bool stopped = false;  // the document got a newer text or was closed meanwhile
};

// One job on the scan pool: it owns its inputs and answers through `answer`.
struct ValidationJob {
  DocumentIdentity document;
  ValidationContext context;
  std::shared_ptr<const std::string> text;
  ContentValidator validator;
  OneShotSender<ValidationOutcome> answer;
};

// Validates an open document on the scan pool and publishes its diagnostics.
// A validation that fails, is lost or times out publishes nothing (the editor
// keeps the previous list) and is logged as an error; a result older than
// one already published for the document is dropped. A validation whose
// document gets a newer text or is closed stops at its next check and
// publishes nothing, silently. `stop` ends the wait silently (server shutdown).
// Until the start-up has stored its scan nothing is validated.
void validate_document(Backend& backend, std::string_view uri, std::stop_token stop = {});
void validate_document(Backend& backend, std::string_view uri, const ContentValidator& validator,
                       std::stop_token stop = {});

// Validates the open documents one after the other, all but `except`.
void validate_open_documents(Backend& backend, std::stop_token stop, std::string_view except = {});

// Runs the checks of a job, catching any failure inside them.
void validate_document_job(ValidationJob job);

// The codes of a list; code-less styling findings count as "styling".
void summarize_diagnostic_codes(const std::vector<Diagnostic>& diagnostics, std::set<std::string>& codes);

// True for a validation that took longer than SLOW_VALIDATION_THRESHOLD.
bool is_slow_validation(std::chrono::nanoseconds elapsed);

// The debug summary of a slow validation.
std::string slow_validation_message(std::string_view path, std::chrono::nanoseconds elapsed,
                                    const std::vector<Diagnostic>& diagnostics);

}  // namespace qmk
