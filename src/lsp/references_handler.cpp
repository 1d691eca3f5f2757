#include "lsp/references_handler.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "data/variable_reference.h"
#include "features/navigation/state_sites.h"
#include "features/rename/loc_key_rename.h"
#include "features/rename/rename_target.h"
#include "features/rename/workspace_rename.h"
#include "features/variables/variable_sites.h"
#include "index/document_identity.h"
#include "lsp/backend.h"
#include "lsp/document_keys.h"
#include "index/scan_roots.h"
#include "index/scope_resolution.h"
#include "index/script_context.h"
#include "lsp/document_keys.h"
#include "lsp/document_revisions.h"
#include "lsp/document_store.h"
#include "parser/grammar.h"
#include "parser/parser.h"
#include "scanner/file_shadowing.h"
#include "scanner/file_walk.h"
#include "scanner/ignore.h"
#include "scanner/scan_kinds.h"
#include "utils/ascii_case.h"
#include "utils/file_extension.h"
#include "utils/file_text.h"
#include "utils/line_index.h"
#include "utils/paths.h"
#include "utils/real_paths.h"
#include "utils/text_lines.h"
#include "utils/unicode.h"
#include "utils/uri.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kReferenceExtensions[] = {"txt", "yml", "gfx", "gui", "asset"};

bool word_char_before(std::string_view line, std::size_t pos) {
  return pos > 0 && grammar::is_word_char(decode_utf8_before(line, pos).code_point);
}

bool word_char_at(std::string_view line, std::size_t pos) {
  return pos < line.size() && grammar::is_word_char(decode_utf8(line, pos).code_point);
}

// A line without its comment: from the first "#" outside double quotes on.
std::string_view without_comment(std::string_view line) {
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted && c == '\\') {
      ++i;
    } else if (c == '"') {
      quoted = !quoted;
    } else if (c == '#' && !quoted) {
      return line.substr(0, i);
    }
  }
  return line;
}

std::optional<std::string> uri_of(const fs::path& file) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(file, ec);
  return path_to_uri(ec ? file.generic_string() : canonical.generic_string());
}

// The open documents of a request's state by their real paths: the text
// the editor sent and the URI it names them by.
using OpenDocuments = std::unordered_map<std::string, std::pair<DocumentText, std::string>>;

// A searched file's text: the open document's, else the disk's.
struct SearchedText {
  DocumentText text;
  const std::string* uri = nullptr;  // of an open document
};
SearchedText searched_text(const fs::path& file, const OpenDocuments& open) {
  if (!open.empty())
    if (const auto real = real_path(file); real)
      if (const auto it = open.find(*real); it != open.end()) return {it->second.first, &it->second.second};
  auto read = read_disk_text(file);
  if (!read) return {};
  return {std::make_shared<const std::string>(std::move(*read)), nullptr};
}

std::optional<std::string> uri_of(const fs::path& file, const SearchedText& searched) {
  if (searched.uri) return *searched.uri;
  return uri_of(file);
}

// Files are read and searched by this many blocking tasks at once.
constexpr std::size_t kSearchTasks = 8;

// The occurrences in `files`, in their order.
std::vector<Location> search_files(std::span<const fs::path> files, const OpenDocuments& open, const std::string& word,
                                   std::stop_token stop) {
  std::vector<Location> out;
  for (const fs::path& file : files) {
    if (stop.stop_requested()) break;
    const SearchedText searched = searched_text(file, open);
    const DocumentText& text = searched.text;
    if (!text || text->find(word) == std::string::npos) continue;
    const auto ranges = find_word_occurrences(*text, word);
    if (ranges.empty()) continue;
    const auto uri = uri_of(file, searched);
    if (!uri) continue;
    for (const Range& range : ranges) out.push_back(Location{*uri, range});
  }
  return out;
}

// The maps a scope walk over `file` reads.
ScopeWalkInputs walk_inputs(const SymbolIndex& index, std::string_view file) {
  return ScopeWalkInputs{file, &index.event_targets, &index.characters, &index.achievements};
}

// The sites of variable `name` in `files`, in their order: the rename's own sites.
std::vector<Location> search_variable_sites(std::span<const fs::path> files, const OpenDocuments& open,
                                            const std::string& name, std::stop_token stop) {
  std::vector<Location> out;
  const std::string_view part = variable_spelling(name).part;
  for (const fs::path& file : files) {
    if (stop.stop_requested()) break;
    const SearchedText searched = searched_text(file, open);
    const DocumentText& text = searched.text;
    if (!text || text->find(part) == std::string::npos) continue;
    const auto sites = variable_sites(file.generic_string(), *text, nullptr, name);
    if (sites.empty()) continue;
    const auto uri = uri_of(file, searched);
    if (!uri) continue;
    for (const VariableSite& site : sites) out.push_back(Location{*uri, site.range});
  }
  return out;
}

// The part of `file` below the first of `roots` holding it; all of it when none does.
std::string relative_to_roots(const std::string& file, std::span<const fs::path> roots) {
  for (const fs::path& root : roots) {
    std::string r = root.generic_string();
    while (r.size() > 1 && r.ends_with('/')) r.pop_back();
    if (file.size() > r.size() && file.starts_with(r) && file[r.size()] == '/') return file.substr(r.size() + 1);
  }
  return file;
}

// The places of `target` in `files`, in their order: where its rename
// edits, the name without its quotes. An idea's own localisation key is
// one, in the localisation entries and wherever a script reads it as a text
// key; the other files a rename leaves are not read.
std::vector<Location> search_family_sites(std::span<const fs::path> files, const OpenDocuments& open,
                                          std::span<const fs::path> roots, const RenameTarget& target,
                                          std::stop_token stop) {
  std::vector<Location> out;
  const RenameRequest request{target.category, target.name, target.name, {}};
  const std::vector<std::pair<std::string, std::string>> own_key = {{target.name, target.name}};
  const bool text_keys = !renamed_text_keys(request).empty();
  for (const fs::path& file : files) {
    if (stop.stop_requested()) break;
    const std::string name = file.filename().string();
    const bool localisation = is_localisation_path(file.generic_string());
    // An idea's name key is also read in localisation, interface, sprite and asset files.
    if (!extension_is(name, "txt") && !text_keys) continue;
    const SearchedText searched = searched_text(file, open);
    const DocumentText& text = searched.text;
    if (!text || text->find(target.name) == std::string::npos) continue;
    std::vector<RenameEdit> edits;
    const std::string relative = relative_to_roots(file.generic_string(), roots);
    if (localisation) {
      edits = collect_loc_key_edits(*text, own_key);
    } else if (text_keys) {
      const ParsedFile parse = parse_script(*text);
      if (extension_is(name, "txt")) edits = rename_edits_in_text(request, relative, *text, &parse).edits;
      const TextKeyFile place = text_key_file_at(relative);
      for (RenameEdit& edit : script_text_key_edits(*text, parse, place, own_key)) edits.push_back(std::move(edit));
      std::sort(edits.begin(), edits.end(), [](const RenameEdit& a, const RenameEdit& b) {
        return std::pair(a.range.start.line, a.range.start.character) <
               std::pair(b.range.start.line, b.range.start.character);
      });
    } else {
      edits = rename_edits_in_text(request, relative, *text, nullptr).edits;
    }
    if (edits.empty()) continue;
    const auto uri = uri_of(file, searched);
    if (!uri) continue;
    for (const RenameEdit& edit : edits) {
      Range range = edit.range;
      if (edit.new_text.starts_with('"') && range.start.line == range.end.line) {
        ++range.start.character;
        --range.end.character;
      }
      out.push_back(Location{*uri, range});
    }
  }
  return out;
}

// The places of state `id` in the script files of `files`, in their order.
std::vector<Location> search_state_sites(std::span<const fs::path> files, const OpenDocuments& open, std::uint32_t id,
                                         std::shared_ptr<const SymbolIndex> index, std::stop_token stop) {
  std::vector<Location> out;
  const std::string digits = std::to_string(id);
  for (const fs::path& file : files) {
    if (stop.stop_requested()) break;
    if (!extension_is(file.filename().native(), "txt")) continue;
    const SearchedText searched = searched_text(file, open);
    const DocumentText& text = searched.text;
    if (!text || text->find(digits) == std::string::npos) continue;
    const ParsedFile parse = parse_script(*text);
    const std::string key = file.generic_string();
    std::optional<std::string> uri;
    std::optional<LineIndex> lines;
    for (const StateIdSite& site : state_id_sites(parse, walk_inputs(*index, key))) {
      if (site.id != id) continue;
      if (!uri) uri = uri_of(file, searched);
      if (!uri) break;
      if (!lines) lines.emplace(parse.text_view());
      out.push_back(Location{*uri, lines->to_lsp_range(site.range)});
    }
  }
  return out;
}

// The state the cursor's number names, when it stands where a state's
// number does.
std::optional<std::uint32_t> state_under_cursor(Backend& backend, const DocumentText& text, std::string_view uri,
                                                Position position) {
  const auto parse = parse_of_text(backend, uri, text);
  if (!parse) return std::nullopt;
  const ParsedFile& parsed = *parse->first;
  const auto [line, col] = position_to_byte_column(parsed.text_view(), position.line, position.character);
  for (const StateIdSite& site : state_id_sites(parsed, walk_inputs(*backend.symbol_index, uri))) {
    const LineColRange& r = site.range;
    const std::pair at(line, col);
    if (std::pair(r.start_line, r.start_col) <= at && at <= std::pair(r.end_line, r.end_col)) return site.id;
  }
  return std::nullopt;
}

// The variable the cursor names, by the one test of every feature.
std::optional<std::string> variable_under_cursor(Backend& backend, const DocumentText& text, std::string_view uri,
                                                 Position position) {
  if (!text) return std::nullopt;
  const auto parse = is_localisation_path(uri) ? nullptr : current_script_parse(backend, uri, text);
  auto found = variable_named_at(uri_to_path(uri).path.value_or(std::string(uri)), *text, parse.get(), position,
                                 known_variable(*backend.symbol_index));
  if (!found) return std::nullopt;
  return std::move(found->name);
}

// The name of a renamed family (not a variable, not a text colour) under
// the cursor: a site of the family's rule or its definition.
std::optional<RenameTarget> family_name_under_cursor(Backend& backend, const DocumentText& text, std::string_view uri,
                                                     Position position) {
  if (is_localisation_path(uri)) return std::nullopt;
  const auto parse = parse_of_text(backend, uri, text);
  if (!parse) return std::nullopt;
  const ParsedFile& parsed = *parse->first;
  const auto [line, col] = position_to_byte_column(parsed.text_view(), position.line, position.character);
  static const std::vector<std::string> kNoRoots;
  const auto roots = backend.scan_roots.load();
  const DocumentIdentity document = identify_document(uri, document_file_key(backend, uri), roots ? *roots : kNoRoots);
  auto target = rename_target_at(*backend.symbol_index, parsed, document.relative_path, line, col);
  if (!target || target->category == RenameCategory::Variables || target->category == RenameCategory::TextColors)
    return std::nullopt;
  return target;
}

std::optional<ScriptContext> word_under_cursor(Backend& backend, const DocumentText& text, std::string_view uri,
                                              Position position) {
  const auto parse = parse_of_text(backend, uri, text);
  if (!parse) return std::nullopt;
  const SymbolIndex& index = *backend.symbol_index;
  ScopeStack stack{ScopeFrame{false, root_scope_for_path(uri)}};
  const EntryScopeContext ctx{uri, &index.event_targets, &index.characters, &index.achievements, false, false};
  auto hit = script_context_at(*parse->first, position.line, position.character, stack, ctx);
  return hit;
}

}  // namespace

std::vector<Range> find_word_occurrences(std::string_view text, std::string_view word) {
  std::vector<Range> out;
  if (word.empty()) return out;
  ProtocolLineReader reader(text);
  std::uint32_t number = 0;
  for (std::string_view line; reader.next(line); ++number) {
    line = without_comment(line);
    std::optional<std::vector<std::uint32_t>> utf16;
    for (std::size_t pos = line.find(word); pos != std::string_view::npos; pos = line.find(word, pos + word.size())) {
      const std::size_t end = pos + word.size();
      if (word_char_before(line, pos) || word_char_at(line, end)) continue;
      if (!utf16) utf16 = utf16_offsets(line);
      const std::uint32_t start = (*utf16)[pos];
      out.push_back(Range{Position{number, start}, Position{number, (*utf16)[end]}});
    }
  }
  return out;
}

Json references(Backend& backend, std::string_view uri, Position position, std::stop_token stop) {
  return references(backend, *take_sent_state(backend), uri, position, std::move(stop));
}

Json references(Backend& backend, const SentState& sent, std::string_view uri, Position position,
                std::stop_token stop) {
  PendingTask counted(backend);
  const DocumentText text = sent.text(uri);
  // A variable's sites are those its rename edits.
  const std::optional<std::string> variable = variable_under_cursor(backend, text, uri, position);
  // A name of another renamed family: the sites its rename edits.
  const std::optional<RenameTarget> family =
      variable ? std::nullopt : family_name_under_cursor(backend, text, uri, position);
  const auto hit = variable || family ? std::nullopt : word_under_cursor(backend, text, uri, position);
  if (!variable && !family && (!hit || hit->word.empty())) return Json(nullptr);
  const std::string& word = variable ? *variable : family ? family->name : hit->word;
  // A state's number is looked for where states are named, not as a word.
  const std::optional<std::uint32_t> state =
      variable || family ? std::nullopt : state_under_cursor(backend, text, uri, position);

  // The workspace folder named in the handshake (never the process's working
  // folder), then the game folder.
  std::vector<fs::path> roots;
  const auto workspace = backend.config->workspace_root();
  if (workspace) roots.emplace_back(*workspace);
  if (auto game = backend.config->game_path()) {
    std::error_code ec;
    fs::path canonical = fs::canonical(*game, ec);
    roots.push_back(ec ? fs::path(*game) : std::move(canonical));
  }

  // Listing, reading and searching run on the blocking pool: one listing
  // task per root, then the files in consecutive slices, answered in order.
  BlockingPool& pool = backend.run_time->blocking;
  const IgnorePatterns patterns = backend.config->ignore_files();
  std::vector<BlockingTask<std::vector<fs::path>>> listings;
  for (const fs::path& root : roots)
    listings.push_back(pool.spawn(
        [root, patterns, stop] { return collect_files(root, kReferenceExtensions, patterns, false, stop); }));
  std::vector<std::vector<fs::path>> listed;
  for (auto& listing : listings) {
    auto outcome = listing.join();
    listed.push_back(outcome.status == TaskStatus::Finished && outcome.value ? std::move(*outcome.value)
                                                                             : std::vector<fs::path>());
  }
  if (stop.stop_requested()) return Json(nullptr);
  // The game's files the workspace replaces are not searched. The lists go
  // in layer order (the game, then the workspace) for that.
  if (workspace && listed.size() == 2) {
    std::swap(listed[0], listed[1]);
    const fs::path layers[] = {roots[1], roots[0]};
    drop_shadowed_files(listed, layers, scan_replace_paths());
    std::swap(listed[0], listed[1]);
  }
  // A variable's sites in the game's files are searched where the scan
  // takes them (never in the release notes at the game's root).
  if (variable && backend.config->game_path() && !listed.empty()) {
    const std::string game = roots.back().generic_string();
    std::erase_if(listed.back(), [&](const fs::path& file) {
      const std::string key = file.generic_string();
      if (!key_is_under(game, key) || key.size() <= game.size()) return true;
      const std::string_view below = std::string_view(key).substr(game.size() + (game.ends_with('/') ? 0 : 1));
      return !scan_reads_variables_at(below);
    });
  }
  auto files = std::make_shared<std::vector<fs::path>>();
  for (auto& one : listed)
    files->insert(files->end(), std::make_move_iterator(one.begin()), std::make_move_iterator(one.end()));
  // Open documents are searched in the text the editor sent; one that is
  // not on disk yet is searched too, when it lies in the workspace.
  auto open = std::make_shared<OpenDocuments>();
  for (const auto& [document_uri, document] : sent.documents) {
    const auto key = document_file_key(backend, document_uri);
    const auto real = key ? real_path(fs::path(*key)) : std::nullopt;
    if (!document.text || !real) continue;
    open->try_emplace(*real, document.text, document_uri);
  }
  if (workspace && !open->empty()) {
    std::unordered_set<std::string> listed_files;
    for (const fs::path& file : *files)
      if (auto real = real_path(file)) listed_files.insert(std::move(*real));
    const std::string real_workspace = real_path(fs::path(*workspace)).value_or(*workspace);
    std::vector<std::string> unsaved;
    for (const auto& [real, document] : *open) {
      const std::string name = fs::path(real).filename().native();
      if (!listed_files.contains(real) && key_is_under(real_workspace, real) && !fs::exists(fs::path(real)) &&
          !is_ignored_path(real, patterns) &&
          std::any_of(std::begin(kReferenceExtensions), std::end(kReferenceExtensions),
                      [&](std::string_view e) { return extension_is(name, e); }))
        unsaved.push_back(real);
    }
    std::sort(unsaved.begin(), unsaved.end());
    for (const std::string& real : unsaved) files->emplace_back(real);
  }

  std::vector<BlockingTask<std::vector<Location>>> searches;
  const std::size_t slice = (files->size() + kSearchTasks - 1) / kSearchTasks;
  for (std::size_t begin = 0; begin < files->size(); begin += slice) {
    const std::size_t count = std::min(slice, files->size() - begin);
    const std::span<const fs::path> slice_files(files->data() + begin, count);
    if (state) {
      std::shared_ptr<const SymbolIndex> index = backend.symbol_index;
      searches.push_back(pool.spawn([files, open, slice_files, id = *state, index, stop] {
        return search_state_sites(slice_files, *open, id, index, stop);
      }));
    } else if (family) {
      searches.push_back(pool.spawn([files, open, slice_files, roots, target = *family, stop] {
        return search_family_sites(slice_files, *open, roots, target, stop);
      }));
    } else if (variable) {
      searches.push_back(pool.spawn([files, open, slice_files, w = word, stop] {
        return search_variable_sites(slice_files, *open, w, stop);
      }));
    } else {
      searches.push_back(pool.spawn([files, open, slice_files, w = word, stop] {
        return search_files(slice_files, *open, w, stop);
      }));
    }
  }
  Json answer = Json::array();
  for (auto& search : searches) {
    auto outcome = search.join();
    if (outcome.status != TaskStatus::Finished || !outcome.value) continue;
    for (Location& location : *outcome.value) answer.push_back(std::move(location));
  }
  // A cancelled search is incomplete: no partial list is given.
  if (answer.empty() || stop.stop_requested()) return Json(nullptr);
  return answer;
}

}  // namespace qmk
