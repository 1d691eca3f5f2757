/*
 * Keeps a document's diagnostics from going backwards by comparing sequence numbers under a lock,
 * and fits diagnostic ranges to a text.
 */
#include "lsp/document_publication.h"

#include "lsp/client.h"
#include "lsp/text_range.h"
#include "utils/line_index.h"

namespace qmk {

bool DiagnosticsGate::publish(const Client& client, std::string_view uri, std::uint64_t sequence,
                              const std::vector<Diagnostic>& diagnostics) {
  // Held while sending, so two publications of one document cannot swap order on the way out.
  std::lock_guard lock(mutex_);
  auto [it, inserted] = last_published_.try_emplace(std::string(uri), sequence);
  if (!inserted) {
    // After 5 was published, 4 and another 5 are dropped and 6 is sent.
    if (it->second >= sequence) return false;
    it->second = sequence;
  }
  client.publish_diagnostics(uri, diagnostics);
  return true;
}

void DiagnosticsGate::forget(std::string_view uri) {
  std::lock_guard lock(mutex_);
  // With the entry gone, the next publication passes whatever its sequence.
  last_published_.erase(std::string(uri));
}

void clamp_ranges_to_text(std::vector<Diagnostic>& diagnostics, std::string_view text) {
  if (diagnostics.empty()) return;
  // One line index serves both ends of every range.
  const LineIndex index(text);
  for (auto& d : diagnostics) {
    d.range.start = clamp_to_text(text, index, d.range.start);
    d.range.end = clamp_to_text(text, index, d.range.end);
  }
}

}  // namespace qmk
