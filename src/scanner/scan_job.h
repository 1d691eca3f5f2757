#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "extract/extractor_kernel.h"
#include "parser/parser.h"
#include "scanner/ignore.h"
#include "utils/file_text.h"
#include "utils/utf8.h"

namespace qmk {

// The files a scan job is handed, in the order the scan chose.
using ScanFileList = std::span<const std::filesystem::path>;

// A file path as text, anything that is not UTF-8 replaced by U+FFFD.
inline std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

// The loop every scan job shares: for each path of `files`, in order, skip it
// when ignored, read it (skipped silently when unreadable or not UTF-8),
// parse it and hand `extract(items, text, path_text)` the top-level items.
// Only one file's text and tree live at a time.
template <class Extract>
void run_scan_job(ScanFileList files, const IgnorePatterns& ignore, Extract&& extract) {
  for (const std::filesystem::path& path : files) {
    if (is_ignored_path(path.native(), ignore)) continue;
    std::optional<std::string> text = read_utf8_file(path);
    if (!text) continue;
    const ParsedFile parsed = parse_script(std::make_shared<const std::string>(std::move(*text)));
    const std::string name = path_text(path);
    extract(items_of(parsed.items), parsed.text_view(), std::string_view(name));
  }
}

}  // namespace qmk
