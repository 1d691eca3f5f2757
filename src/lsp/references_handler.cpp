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
#include "features/rename/rename_target.h"
#include "features/variables/variable_sites.h"
#include "lsp/backend.h"
#include "index/scan_roots.h"
#include "index/scope_resolution.h"
#include "index/script_context.h"
#include "lsp/document_keys.h"
#include "lsp/document_revisions.h"
#include "lsp/document_store.h"
#include "lsp/rename_outside_sites.h"
#include "lsp/rename_walk.h"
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

// The files a search reads: the workspace folder named in the handshake
// (never the process's working folder), then the game folder, but the
// game's files the workspace replaces; the open documents by their real
// paths, searched in the text the editor sent, and those not on disk yet
// that lie in the workspace.
struct SearchedFiles {
  std::vector<fs::path> workspace;
  std::vector<fs::path> game;
  std::vector<fs::path> unsaved;
  fs::path game_root;
  std::shared_ptr<OpenDocuments> open = std::make_shared<OpenDocuments>();
};

// None when cancelled. Listing runs on the blocking pool, one task per root.
std::optional<SearchedFiles> list_searched_files(Backend& backend, const SentState& sent, std::stop_token stop) {
  std::vector<fs::path> roots;
  const auto workspace = backend.config->workspace_root();
  if (workspace) roots.emplace_back(*workspace);
  if (auto game = backend.config->game_path()) {
    std::error_code ec;
    fs::path canonical = fs::canonical(*game, ec);
    roots.push_back(ec ? fs::path(*game) : std::move(canonical));
  }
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
  if (stop.stop_requested()) return std::nullopt;
  // The game's files the workspace replaces are not searched. The lists go
  // in layer order (the game, then the workspace) for that.
  if (workspace && listed.size() == 2) {
    std::swap(listed[0], listed[1]);
    const fs::path layers[] = {roots[1], roots[0]};
    drop_shadowed_files(listed, layers, scan_replace_paths());
    std::swap(listed[0], listed[1]);
  }
  SearchedFiles out;
  if (workspace) out.workspace = std::move(listed.front());
  if (backend.config->game_path()) {
    out.game = std::move(listed.back());
    out.game_root = roots.back();
  }
  for (const auto& [document_uri, document] : sent.documents) {
    const auto key = document_file_key(backend, document_uri);
    const auto real = key ? real_path(fs::path(*key)) : std::nullopt;
    if (!document.text || !real) continue;
    out.open->try_emplace(*real, document.text, document_uri);
  }
  if (workspace && !out.open->empty()) {
    std::unordered_set<std::string> listed_files;
    for (const auto& list : {&out.workspace, &out.game})
      for (const fs::path& file : *list)
        if (auto real = real_path(file)) listed_files.insert(std::move(*real));
    const std::string real_workspace = real_path(fs::path(*workspace)).value_or(*workspace);
    std::vector<std::string> unsaved;
    for (const auto& [real, document] : *out.open) {
      const std::string name = fs::path(real).filename().native();
      if (!listed_files.contains(real) && key_is_under(real_workspace, real) && !fs::exists(fs::path(real)) &&
          !is_ignored_path(real, patterns) &&
          std::any_of(std::begin(kReferenceExtensions), std::end(kReferenceExtensions),
                      [&](std::string_view e) { return extension_is(name, e); }))
        unsaved.push_back(real);
    }
    std::sort(unsaved.begin(), unsaved.end());
    for (const std::string& real : unsaved) out.unsaved.emplace_back(real);
  }
  return out;
}

// The sites of variable `name` in the game's files where the scan takes them
// (never in the release notes at the game's root), in their order; none
// when cancelled.
std::optional<std::vector<Location>> game_variable_sites(Backend& backend, const SentState& sent,
                                                         const std::string& name, std::stop_token stop) {
  if (!backend.config->game_path()) return std::vector<Location>{};
  auto listing = list_searched_files(backend, sent, stop);
  if (!listing) return std::nullopt;
  const std::string game = listing->game_root.generic_string();
  std::erase_if(listing->game, [&](const fs::path& file) {
    const std::string key = file.generic_string();
    if (!key_is_under(game, key) || key.size() <= game.size()) return true;
    const std::string_view below = std::string_view(key).substr(game.size() + (game.ends_with('/') ? 0 : 1));
    return !scan_reads_variables_at(below);
  });
  auto files = std::make_shared<std::vector<fs::path>>(std::move(listing->game));
  const auto open = listing->open;
  std::vector<BlockingTask<std::vector<Location>>> searches;
  const std::size_t slice = (files->size() + kSearchTasks - 1) / kSearchTasks;
  for (std::size_t begin = 0; begin < files->size(); begin += slice) {
    const std::span<const fs::path> part(files->data() + begin, std::min(slice, files->size() - begin));
    searches.push_back(backend.run_time->blocking.spawn(
        [files, open, part, name, stop] { return search_variable_sites(part, *open, name, stop); }));
  }
  std::vector<Location> out;
  for (auto& search : searches) {
    auto outcome = search.join();
    if (outcome.status != TaskStatus::Finished || !outcome.value) return std::nullopt;
    out.insert(out.end(), std::make_move_iterator(outcome.value->begin()),
               std::make_move_iterator(outcome.value->end()));
  }
  if (stop.stop_requested()) return std::nullopt;
  return out;
}

Json locations_json(std::vector<Location> found) {
  if (found.empty()) return Json(nullptr);
  Json answer = Json::array();
  for (Location& location : found) answer.push_back(std::move(location));
  return answer;
}

// The places of a name a rename takes: in the workspace, exactly those its
// rename edits (the same files, texts and rule sets; an idea's own text key,
// not its description's); outside it, those that keep the rename from
// going ahead: the game's and the dependencies' script sites the rename's
// search outside the workspace reads (of a variable, its sites in the
// game's files the scan reads; a colour code has none).
Json name_references(Backend& backend, const SentState& sent, const RenameTarget& target, std::stop_token stop) {
  std::vector<Location> found;
  if (backend.config->workspace_root()) {
    auto inside = workspace_name_sites(backend, sent, target, stop);
    if (!inside) return Json(nullptr);
    found = std::move(*inside);
  }
  std::optional<std::vector<Location>> outside;
  switch (target.category) {
    case RenameCategory::TextColors: outside.emplace(); break;
    case RenameCategory::Variables: outside = game_variable_sites(backend, sent, target.name, stop); break;
    default: outside = outside_name_sites(backend, sent, target, real_workspace_root(backend), stop); break;
  }
  if (!outside || stop.stop_requested()) return Json(nullptr);
  found.insert(found.end(), std::make_move_iterator(outside->begin()), std::make_move_iterator(outside->end()));
  return locations_json(std::move(found));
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
  if (!text) return Json(nullptr);
  // A name a rename takes: the places its rename edits, by the same walk.
  if (const auto hit = target_at(backend, sent, uri, position)) return name_references(backend, sent, hit->target, stop);
  const auto hit = word_under_cursor(backend, text, uri, position);
  if (!hit || hit->word.empty()) return Json(nullptr);
  // A state's number is looked for where states are named, not as a word.
  const std::optional<std::uint32_t> state = state_under_cursor(backend, text, uri, position);
  const auto listing = list_searched_files(backend, sent, stop);
  if (!listing) return Json(nullptr);
  auto files = std::make_shared<std::vector<fs::path>>(listing->workspace);
  files->insert(files->end(), listing->game.begin(), listing->game.end());
  files->insert(files->end(), listing->unsaved.begin(), listing->unsaved.end());
  const auto open = listing->open;
  BlockingPool& pool = backend.run_time->blocking;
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
    } else {
      searches.push_back(pool.spawn([files, open, slice_files, w = hit->word, stop] {
        return search_files(slice_files, *open, w, stop);
      }));
    }
  }
  std::vector<Location> found;
  for (auto& search : searches) {
    auto outcome = search.join();
    if (outcome.status != TaskStatus::Finished || !outcome.value) continue;
    found.insert(found.end(), std::make_move_iterator(outcome.value->begin()),
                 std::make_move_iterator(outcome.value->end()));
  }
  // A cancelled search is incomplete: no partial list is given.
  if (stop.stop_requested()) return Json(nullptr);
  return locations_json(std::move(found));
}

}  // namespace qmk
