#include "lsp/document_publication.h"

#include <algorithm>
#include <cstring>

#include "lsp/client.h"

namespace qmk {

bool DiagnosticsGate::publish(const Client& client, std::string_view uri, std::uint64_t sequence,
                              const std::vector<Diagnostic>& diagnostics) {
  return publish_json(client, uri, sequence, publish_diagnostics_json(uri, diagnostics));
}

bool DiagnosticsGate::publish_json(const Client& client, std::string_view uri, std::uint64_t sequence,
                                   std::string_view params) {
  // Held while sending, so two publications of one document cannot swap order on the way out.
  std::lock_guard lock(mutex_);
  auto [it, inserted] = last_published_.try_emplace(std::string(uri), sequence);
  if (!inserted) {
    if (it->second >= sequence) return false;
    it->second = sequence;
  }
  client.send_notification_text("textDocument/publishDiagnostics", params);
  return true;
}

void DiagnosticsGate::forget(std::string_view uri) {
  std::lock_guard lock(mutex_);
  last_published_.erase(std::string(uri));
}

namespace {

// UTF-16 code units of a line of valid UTF-8, its line end excluded.
std::uint32_t utf16_length(std::string_view line) {
  if (line.ends_with('\r')) line.remove_suffix(1);
  std::uint32_t units = 0;
  for (unsigned char c : line) {
    if ((c & 0xC0) == 0x80) continue;
    units += c >= 0xF0 ? 2 : 1;
  }
  return units;
}

}  // namespace

void clamp_ranges_to_text(std::vector<Diagnostic>& diagnostics, std::string_view text) {
  if (diagnostics.empty()) return;
  std::vector<std::size_t> starts{0};
  for (const char* p = text.data(), *end = text.data() + text.size();
       (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)))) != nullptr;)
    starts.push_back(static_cast<std::size_t>(++p - text.data()));
  const auto last_line = static_cast<std::uint32_t>(starts.size() - 1);
  auto line_text = [&](std::uint32_t line) {
    const std::size_t from = starts[line];
    const std::size_t to = line < last_line ? starts[line + 1] - 1 : text.size();
    return text.substr(from, to - from);
  };
  auto clamp = [&](Position& p) {
    if (p.line > last_line) {
      p.line = last_line;
      p.character = utf16_length(line_text(last_line));
      return;
    }
    // A column within the line's bytes may still be past its UTF-16 end. A
    // line has at least a third as many UTF-16 units as bytes.
    if (p.character == 0) return;
    const std::string_view line = line_text(p.line);
    if (std::uint64_t{p.character} * 3 <= line.size() - (line.ends_with('\r') ? 1 : 0)) return;
    p.character = std::min(p.character, utf16_length(line));
  };
  for (auto& d : diagnostics) {
    clamp(d.range.start);
    clamp(d.range.end);
  }
}

}  // namespace qmk
