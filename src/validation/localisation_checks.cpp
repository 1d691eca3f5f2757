/*
 * Checks one localisation document and appends what it finds to the caller's list. The public
 * function deals with the byte-order mark and picks the line index that fits the parse. The entry
 * checks then take the parsed file from a cache or parse it, convert its findings, and test each
 * entry's version, text and uniqueness. Last, columns on the first line are moved to make up for
 * the mark, which relies on the new records standing at the end of the list.
 */
#include "validation/localisation_checks.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "index/scan_roots.h"
#include "index/symbol_index.h"
#include "utils/line_index.h"
#include "utils/text_lines.h"
#include "utils/uri.h"
#include "validation/diagnostics.h"
#include "validation/pipeline.h"

namespace qmk {
namespace {

constexpr std::string_view kBadBomMessage =
    "Localization file must start with EXACTLY ONE UTF-8 BOM. The on-disk file has none (game may not load these "
    "strings) or has several (stray invisible characters corrupt the language header). Re-save with encoding "
    "'UTF-8 with BOM' after removing any extra BOM bytes.";

std::shared_ptr<const LocFile> loc_file_for(const ValidationContext& context, std::string_view uri,
                                            std::string_view text, const std::string& path) {
  // The cache is looked up by URI alone, so the text is compared too: the ranges of a parse of
  // other text would not fit this one.
  if (auto cached = context.parsed_loc_files->get(uri); cached && cached->file && cached->text && *cached->text == text)
    return cached->file;
  auto parsed = std::make_shared<const LocFile>(parse_localisation(text, path));
  // The parse is cached only when the document store holds this very text, and together with that
  // copy, which later calls compare against. Checking text that differs from the stored document
  // leaves the cache as it is.
  if (auto stored = context.documents->get(uri); stored && *stored == text)
    context.parsed_loc_files->insert(std::string(uri), LocParse{std::move(stored), parsed});
  return parsed;
}

bool defined_in_replace_folder(const SymbolIndex& index, std::string_view key) {
  auto current = index.localisation_keys.current(key);
  return current && current->file.view().find("replace") != std::string_view::npos;
}

bool is_reported_duplicate(const SymbolIndex& index, const LocKeyPairTable& duplicates, std::string_view language,
                           const LocEntry& entry) {
  const std::pair<std::string_view, std::string_view> pair{language, entry.key.view()};
  // The table of duplicates is asked first, so an entry not listed there returns without the other
  // lookups.
  if (!duplicates.contains(pair)) return false;
  if (index.duplicate_loc_key_exemptions.contains(pair)) return false;
  if (entry.file.view().find("replace") != std::string_view::npos) return false;
  return !defined_in_replace_folder(index, entry.key.view());
}

// The findings of the parse and of each entry, converted over `line_index`.
void check_entries(const ValidationContext& context, std::string_view uri, std::string_view text,
                   const std::string& path, const LineIndex& line_index, std::vector<Diagnostic>& diagnostics) {
  const SymbolIndex& index = *context.symbol_index;
  const std::shared_ptr<const LocFile> loc = loc_file_for(context, uri, text, path);
  const std::string_view language = loc->language ? std::string_view(*loc->language) : std::string_view("unknown");

  for (const Finding& finding : loc->findings) push_diagnostic(diagnostics, finding_to_diagnostic(finding, line_index));

  // These sets are built once, before the loop, and passed to the text check of every entry.
  const LocNameSet colour_codes = collect_key_set(index.text_colours);
  const LocNameSet country_tags = collect_key_set(index.country_tags);
  const auto event_target = [&](std::string_view name) { return index.event_targets.contains(name); };
  const auto scripted_localisation = [&](std::string_view name) { return index.scripted_localisation.contains(name); };

  // Holding the loaded pointer keeps one table alive and in use for the whole loop.
  const std::shared_ptr<const LocKeyPairTable> duplicates = index.duplicate_loc_keys.load();
  for (const auto& [key, entry] : loc->entries) {
    context.stop.poll();
    if (auto hint = version_hint(entry)) push_diagnostic(diagnostics, finding_to_diagnostic(*hint, line_index));
    for (const Finding& finding : validate_loc_text(entry, event_target, scripted_localisation, colour_codes,
                                                    country_tags))
      push_diagnostic(diagnostics, finding_to_diagnostic(finding, line_index));
    if (is_reported_duplicate(index, *duplicates, language, entry)) {
      push_diagnostic(diagnostics,
                      make_diagnostic(line_index.to_lsp_range(entry.key_range), DiagnosticCode::duplicate_loc_key,
                                      "Duplicate localization key found: '" + std::string(entry.key.view()) +
                                          "'. The game will only use one of them unless one is in a 'replace' "
                                          "folder."));
    }
  }
}

}  // namespace

void run_localisation_checks(const ValidationContext& context, std::string_view uri, std::string_view text,
                             std::vector<Diagnostic>& diagnostics) {
  run_localisation_checks(context, uri, text, LineIndex(text), diagnostics);
}

void run_localisation_checks(const ValidationContext& context, std::string_view uri, std::string_view text,
                             const LineIndex& text_index, std::vector<Diagnostic>& diagnostics) {
  const std::string path = uri_to_path(uri).path.value_or("");
  if (context.symbol_index->bad_bom_files.contains(to_forward_slashes(path))) {
    push_diagnostic(diagnostics, make_diagnostic(line_range(0, 0, 1), DiagnosticCode::QMK6005,
                                                 std::string(kBadBomMessage)));
  }
  // The parse counts from after a byte-order mark: its ranges convert over
  // the text after the mark, and the client's line 0 moves on by the mark.
  const bool mark = text.size() >= 3 && has_bom(text);
  std::optional<LineIndex> after_mark;
  // 3 is the length of the mark in UTF-8 bytes.
  if (mark) after_mark.emplace(text_index, text, 3);
  const LineIndex& line_index = mark ? *after_mark : text_index;
  // The size is taken after the byte-order report above, whose range is already in client columns,
  // so the loop below leaves that and earlier records alone.
  const std::size_t first = diagnostics.size();
  check_entries(context, uri, text, path, line_index, diagnostics);
  if (!mark) return;
  for (std::size_t i = first; i < diagnostics.size(); ++i) {
    Range& range = diagnostics[i].range;
    if (range.start.line == 0) ++range.start.character;
    if (range.end.line == 0) ++range.end.character;
  }
}

}  // namespace qmk
