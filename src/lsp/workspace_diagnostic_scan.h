#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lsp/document_jobs.h"
#include "protocol/protocol_types.h"
#include "validation/pipeline.h"

namespace qmk {

class Backend;

// A file whose validation took longer than SLOW_FILE_THRESHOLD.
struct SlowFileEntry {
  std::string name;  // the URI after its last "/"
  std::uint64_t line_count = 0;
  std::chrono::nanoseconds duration{0};
};

// The outcome of validating one file of the workspace; its text is gone.
struct FileScanResult {
  std::string uri;
  std::vector<Diagnostic> diagnostics;
  std::optional<SlowFileEntry> slow;
};

inline constexpr std::chrono::milliseconds SLOW_FILE_THRESHOLD{50};

// Newlines, plus one when text follows the last of them: "" 0, "a\nb" 2, "a\nb\n" 2.
std::uint64_t count_text_lines(std::string_view text);

// The part of a URI after its last "/".
std::string_view uri_file_name(std::string_view uri);

// Strictly longer than the threshold counts as slow.
bool is_slow_file(std::chrono::nanoseconds elapsed);

// The checks a workspace file runs; validate_content outside tests.
using FileValidator =
    std::vector<Diagnostic> (*)(const ValidationContext&, std::string_view uri, std::string_view text);

// Validates one file and times it; the text is released before returning.
FileScanResult validate_file_timed(const ValidationContext& context, WorkspaceFileText file,
                                   FileValidator validator);

// Validates every file in parallel on the calling scan-pool job, results in
// input order. A failure inside any file's checks discards every result and
// gives its message ("unknown panic" when it has none). Once `stop` is
// requested no further file is begun.
std::variant<std::vector<FileScanResult>, std::string> validate_workspace_files(
    const ValidationContext& context, std::vector<WorkspaceFileText> files, FileValidator validator,
    std::stop_token stop = {});

// The ten slowest entries, longest first; equal durations keep their order.
std::vector<SlowFileEntry> slowest_files(const std::vector<FileScanResult>& results, std::size_t limit = 10);

// Validates the script, localisation and table files below `root` that are not
// open in the editor and publishes the findings of every file that has any,
// and an empty list for a file the previous scan published that has none now.
// Progress goes to the client as log lines. One scan runs at a time; once
// `stop` is requested it ends within a file's validation, publishing nothing
// more, and what it published stays recorded for the next scan to clear.
void run_workspace_diagnostic_scan(Backend& backend, const std::string& root, std::stop_token stop = {});
void run_workspace_diagnostic_scan(Backend& backend, const std::string& root, FileValidator validator,
                                   std::stop_token stop = {});

// Sends an empty list for every file the scans published findings for (an
// open document's list is its own and stays), after the running scan ended.
// With `generation`, only when the scan state's generation is still that one
// once the running scan has ended: a scan asked for since keeps its lists.
void clear_workspace_scan_lists(Backend& backend, std::optional<std::uint64_t> generation = std::nullopt);

}  // namespace qmk
