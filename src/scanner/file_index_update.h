#pragma once

#include <string_view>
#include <vector>

#include "extract/variables.h"
#include "index/symbol_index.h"
#include "parser/ast.h"
#include "scanner/scan_kinds.h"

namespace qmk {

// Re-indexes one file for one kind from its current parse, running the same
// extractor as the full scan and replacing only this file's layers. The
// text-fed kinds (localisation, defines, country files) change nothing here.
// Callers serialise the updates of one file (FileUpdateLock).
void update_file_index(SymbolIndex& index, std::string_view path, const ParsedFile& parsed, ScanKind kind);

// Removes what the file gave to the maps of one kind.
void purge_file_kind(SymbolIndex& index, std::string_view path, ScanKind kind);

// Replaces the variable sites the file gave with `sites` (a file gives them
// for one kind only: its scripts, its localisation texts or its interface
// texts).
void replace_file_variables(SymbolIndex& index, std::string_view path, VariableOutput&& sites);

// The single-kind updates that several kinds share.
void rescan_scripted_definitions(SymbolIndex& index, std::string_view label, std::string_view path,
                                 const ParsedFile& parsed);
void rescan_traits(SymbolIndex& index, std::string_view label, std::string_view path, const ParsedFile& parsed);
void rescan_sound_asset(SymbolIndex& index, std::string_view path, const ParsedFile& parsed);

// Takes out every decision-category reverse entry of the file and returns the
// names they listed.
std::vector<SharedStr> remove_file_entries(SymbolIndex& index, std::string_view path);

// The extension of the path's last component, lower-cased ("" when none).
std::string file_extension_lower(std::string_view path);

}  // namespace qmk
