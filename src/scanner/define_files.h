#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "parser/defines_parser.h"
#include "scanner/ignore_patterns.h"

namespace qmk {

struct SymbolIndex;

// Adds the defines of every file under `folder` (at any depth, in key order;
// a link is not followed) whose extension is one of `extensions` (exact
// match) to the table. Ignored paths, unreadable folders and files, and files
// that are not UTF-8 are skipped silently.
void scan_define_files(const std::filesystem::path& folder, std::span<const std::string> extensions,
                       const IgnorePatterns& patterns, DefinesTable& table);

// The defines of every root's common/defines folder, in root order, then key
// order within a root, so a later file's value replaces an earlier one.
DefinesTable load_defines_task(std::span<const std::string> roots, const IgnorePatterns& patterns);

// An update of one defines file from its text: its values are merged into
// the published table (no name leaves it), and the values of the files the
// scan reads after it (later in its root, or in a later root) are read from
// disk and merged over them again, so the file never overrides a later one.
void update_define_file(SymbolIndex& index, std::string_view path, std::string_view text,
                        const IgnorePatterns& patterns);

}  // namespace qmk
