#include "scanner/incremental_update.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <tuple>
#include <utility>
#include <vector>

#include "extract/country_tags.h"
#include "extract/ignored_loc_keys.h"
#include "index/scan_roots.h"
#include "parser/loc_key_words.h"
#include "parser/loc_parser.h"
#include "parser/parser.h"
#include "scanner/define_files.h"
#include "scanner/file_index_update.h"
#include "scanner/file_layers.h"
#include "scanner/file_scan_kinds.h"
#include "scanner/file_shadowing.h"
#include "scanner/loc_duplicates.h"
#include "scanner/loc_loader.h"
#include "scanner/scan_file_order.h"
#include "utils/file_text.h"
#include "utils/text_lines.h"
#include "scanner/scan_kinds.h"

namespace qmk {
namespace {

constexpr std::size_t kFileLockStripes = 64;

std::mutex& file_lock_stripe(std::string_view path) {
  static std::array<std::mutex, kFileLockStripes> stripes;
  const SharedStr key = normalize_path_key(path);
  return stripes[std::hash<std::string_view>{}(key.view()) % kFileLockStripes];
}

// The key words of a file of another language, kept for a file at its place.
void update_loc_text_key_words(SymbolIndex& index, std::string_view path, std::string_view text,
                               const IgnorePatterns& patterns) {
  if (localisation_peers(path, patterns).hidden)
    index.loc_text_key_words.remove(normalize_path_key(path));
  else
    index.loc_text_key_words.insert(normalize_path_key(path), loc_key_words(text));
}

// Feeds a kind read from the file's text; false for kinds read from a parse.
bool update_text_kind(SymbolIndex& index, std::string_view path, std::string_view text, ScanKind kind,
                      const IgnorePatterns& patterns) {
  switch (kind) {
    case ScanKind::Localisation: update_localisation_from_text(index, path, text, patterns); return true;
    case ScanKind::LocalisationTexts:
      update_localisation_texts_from_text(index, path, text, patterns);
      update_loc_text_key_words(index, path, text, patterns);
      return true;
    case ScanKind::Defines: update_define_file(index, path, text, patterns); return true;
    case ScanKind::CountryFiles: update_country_tags_from_text(index, path, text); return true;
    case ScanKind::IgnoredLocalisationKeys: update_ignored_loc_keys_from_text(index, path, text); return true;
    default: return false;
  }
}

// An open document's kinds: the parse feeds the script kinds, its text the
// kinds read from text, as a save of that text would.
void update_open_document_unlocked(SymbolIndex& index, std::string_view path, const ParsedFile& parsed,
                                   const std::vector<ScanKind>& kinds, const IgnorePatterns& patterns) {
  for (ScanKind kind : kinds)
    if (!update_text_kind(index, path, parsed.text_view(), kind, patterns))
      update_file_index(index, path, parsed, kind);
}

void update_from_text_unlocked(SymbolIndex& index, std::string_view path, std::string_view text,
                               const std::vector<ScanKind>& kinds, const IgnorePatterns& patterns) {
  std::optional<ParsedFile> parsed;  // one parse for every script kind of the file
  for (ScanKind kind : kinds) {
    if (update_text_kind(index, path, text, kind, patterns)) continue;
    if (!parsed) parsed.emplace(parse_script(std::make_shared<const std::string>(text)));
    update_file_index(index, path, *parsed, kind);
  }
}

bool reads_localisation(std::string_view path) {
  const std::vector<ScanKind> kinds = placed_scan_kinds(path);
  return std::any_of(kinds.begin(), kinds.end(), [](ScanKind kind) {
    return kind == ScanKind::Localisation || kind == ScanKind::LocalisationTexts;
  });
}

void purge_file_unlocked(SymbolIndex& index, std::string_view path) {
  for (ScanKind kind : placed_scan_kinds(path)) purge_file_kind(index, path, kind);
}

}  // namespace

FileUpdateLock::FileUpdateLock(std::string_view path) : lock_(file_lock_stripe(path)) {}

namespace {

void purge_one_file(SymbolIndex& index, std::string_view path) {
  FileUpdateLock lock(path);
  purge_file_unlocked(index, path);
  index.hidden_files.erase(normalize_path_key(path));
}

// A file that a later root's file hides leaves the index; once is enough
// until something indexes it again.
void hide_file(SymbolIndex& index, std::string_view path) {
  FileUpdateLock lock(path);
  if (index.hidden_files.insert(normalize_path_key(path))) purge_file_unlocked(index, path);
}

// Files of earlier roots at the place of a file just indexed are hidden now.
// Each is purged under its own lock, after the indexed file's was let go.
void hide_earlier_peers(SymbolIndex& index, const ShadowPeers& peers) {
  for (const std::string& peer : peers.earlier) hide_file(index, peer);
}

// The peers of a localisation file's texts (none for another file): every
// root keeps its keys, but only the file at its place gives variable sites.
ShadowPeers text_peers(std::string_view path, const IgnorePatterns& patterns) {
  return reads_localisation(path) ? localisation_peers(path, patterns) : ShadowPeers();
}

// The earlier roots' localisation files at the place of one just indexed
// give no variable sites now, nor key words.
void hide_earlier_text_peers(SymbolIndex& index, const ShadowPeers& peers) {
  for (const std::string& peer : peers.earlier) {
    FileUpdateLock lock(peer);
    replace_file_variables(index, peer, {});
    index.variables_by_file.remove(normalize_path_key(peer));
    index.loc_text_key_words.remove(normalize_path_key(peer));
  }
}

}  // namespace

void update_index_for_document(SymbolIndex& index, std::string_view path, std::string_view text,
                               const std::shared_ptr<const ParsedFile>& tree, const IgnorePatterns& patterns,
                               const OpenTextOf& open_text) {
  if (tree)
    update_index_for_open_document(index, path, *tree, patterns, open_text);
  else
    update_index_from_text(index, path, text, patterns, open_text);
}

void update_index_for_open_document(SymbolIndex& index, std::string_view path, const ParsedFile& parsed,
                                    const IgnorePatterns& patterns, const OpenTextOf& open_text) {
  const FileScanKinds scan = file_scan_kinds(path, patterns);
  if (!scan.read) return purge_file_from_index(index, path, patterns, open_text);
  const ShadowPeers peers = shadow_peers(path, patterns);
  if (peers.hidden) return hide_file(index, path);
  {
    FileUpdateLock lock(path);
    index.hidden_files.erase(normalize_path_key(path));
    update_open_document_unlocked(index, path, parsed, scan.kinds, patterns);
  }
  hide_earlier_peers(index, peers);
  hide_earlier_text_peers(index, text_peers(path, patterns));
}

void update_index_from_text(SymbolIndex& index, std::string_view path, std::string_view text,
                            const IgnorePatterns& patterns, const OpenTextOf& open_text) {
  const FileScanKinds scan = file_scan_kinds(path, patterns);
  if (!scan.read) return purge_file_from_index(index, path, patterns, open_text);
  const ShadowPeers peers = shadow_peers(path, patterns);
  if (peers.hidden) return hide_file(index, path);
  {
    FileUpdateLock lock(path);
    index.hidden_files.erase(normalize_path_key(path));
    update_from_text_unlocked(index, path, text, scan.kinds, patterns);
  }
  hide_earlier_peers(index, peers);
  hide_earlier_text_peers(index, text_peers(path, patterns));
}

void purge_file_from_index(SymbolIndex& index, std::string_view path, const IgnorePatterns& patterns,
                           const OpenTextOf& open_text) {
  purge_one_file(index, path);
  // A localisation file's place holds its texts alone.
  const bool texts_only = reads_localisation(path);
  const ShadowPeers peers = texts_only ? text_peers(path, patterns) : shadow_peers(path, patterns);
  // The scan picks this file for its place and then fails to read it: no
  // earlier root's file there is read either.
  if (scan_reads_file(path, patterns))
    return texts_only ? hide_earlier_text_peers(index, peers) : hide_earlier_peers(index, peers);
  // Else the nearest earlier root's file of the same place comes back, as a
  // full scan would read it now (a link counts as no file, so does a file
  // the scan leaves out).
  if (peers.hidden || peers.earlier.empty()) return;
  const std::string& peer = peers.earlier.back();
  if (const std::shared_ptr<const std::string> open = open_text ? open_text(peer) : nullptr)
    update_index_from_text(index, peer, *open, patterns, open_text);
  else if (const auto text = read_utf8_file(std::filesystem::path(peer)))
    update_index_from_text(index, peer, *text, patterns, open_text);
}

void update_localisation_texts_from_text(SymbolIndex& index, std::string_view path, std::string_view text,
                                         const IgnorePatterns& patterns) {
  VariableOutput sites;
  if (!localisation_peers(path, patterns).hidden) extract_text_variables(skip_bom(text), true, path, sites);
  replace_file_variables(index, path, std::move(sites));
}

void update_localisation_from_text(SymbolIndex& index, std::string_view path, std::string_view text,
                                   const IgnorePatterns& patterns) {
  update_localisation_texts_from_text(index, path, text, patterns);
  LocFile file = parse_localisation(text, path);
  update_loc_file_keys(index, path, file);
  ExtractorOutput<LocEntry> entries;
  entries.reserve(file.entries.size());
  for (auto& [key, entry] : file.entries) entries.emplace(std::string(key.view()), std::move(entry));
  replace_file_layers(index.localisation_keys, index.localisation_keys_by_file, std::move(entries), path,
                      scan_file_order::localisation);
  // Only the mark at the start matters: six bytes tell one mark from two.
  const SharedStr key = normalize_path_key(path);
  const auto head = read_file_head(std::filesystem::path(std::string(path)), 6);
  if (head && has_bad_bom(*head))
    index.bad_bom_files.insert(key);
  else
    index.bad_bom_files.erase(key);
}

void update_country_tags_from_text(SymbolIndex& index, std::string_view path, std::string_view text) {
  CountryTagOutput tags;
  extract_country_tags(path, text, tags);
  replace_file_layers(index.country_tags, index.country_tags_by_file, std::move(tags), path,
                      scan_file_order::country_tags);
}

void update_ignored_loc_keys_from_text(SymbolIndex& index, std::string_view path, std::string_view text) {
  ExtractorOutput<DefinitionRecord> keys;
  extract_ignored_loc_keys(text, path, keys);
  replace_file_layers(index.ignored_localisation_keys, index.ignored_localisation_keys_by_file, std::move(keys), path);
}

}  // namespace qmk
