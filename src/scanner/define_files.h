#pragma once

#include <filesystem>
#include <span>
#include <string>

#include "parser/defines_parser.h"
#include "scanner/ignore_patterns.h"

namespace qmk {

// Adds the defines of every file under `folder` (depth first, sub-folders
// and folder links included) whose extension is one of
// `extensions` (exact match) to the table. Ignored paths, unreadable folders
// and files, and files that are not UTF-8 are skipped silently.
void scan_define_files(const std::filesystem::path& folder, std::span<const std::string> extensions,
                       const IgnorePatterns& patterns, DefinesTable& table);

// The defines of every root's common/defines folder, in root order, so a
// later root's value replaces an earlier one.
DefinesTable load_defines_task(std::span<const std::string> roots, const IgnorePatterns& patterns);

}  // namespace qmk
