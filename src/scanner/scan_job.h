#pragma once

#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "extract/extractor_kernel.h"
#include "extract/path_text.h"
#include "parser/parser.h"
#include "scanner/ignore.h"
#include "utils/file_text.h"

namespace qmk {

// The files a scan job is handed, in the order the scan chose.
using ScanFileList = std::span<const std::filesystem::path>;

// Accepts every file of a list.
inline bool any_file(const std::filesystem::path&) { return true; }

// The reading loop of every scan job: for each path of `files`, in order,
// that `wanted` accepts and that is not ignored, reads the file (skipped
// silently when unreadable or not UTF-8) and calls
// `read(path, path_text, text)`. Only one file's text lives at a time.
template <class Wanted, class Read>
void for_each_readable_file(ScanFileList files, const IgnorePatterns& ignore, Wanted&& wanted, Read&& read) {
  for (const std::filesystem::path& path : files) {
    if (!wanted(path) || is_ignored_path(path.native(), ignore)) continue;
    std::optional<std::string> text = read_utf8_file(path);
    if (!text) continue;
    read(path, path_text(path), std::move(*text));
  }
}

// The loop of the jobs over script files: each readable file is parsed and
// `extract(items, text, path_text)` gets its top-level items.
template <class Extract>
void run_scan_job(ScanFileList files, const IgnorePatterns& ignore, Extract&& extract) {
  for_each_readable_file(files, ignore, any_file,
                         [&](const std::filesystem::path&, const std::string& name, std::string&& text) {
                           const ParsedFile parsed = parse_script(std::make_shared<const std::string>(std::move(text)));
                           extract(items_of(parsed.items), parsed.text_view(), std::string_view(name));
                         });
}

}  // namespace qmk
