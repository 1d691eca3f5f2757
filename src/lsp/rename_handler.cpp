#include "lsp/rename_handler.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <tuple>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>

#include "features/rename/rename_category.h"
#include "features/rename/workspace_rename.h"
#include "index/symbol_at_position.h"
#include "lsp/backend.h"
#include "lsp/document_keys.h"
#include "scanner/file_walk.h"
#include "utils/ascii_case.h"
#include "utils/file_text.h"
#include "utils/line_index.h"
#include "utils/paths.h"
#include "utils/text_lines.h"
#include "utils/uri.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

constexpr std::uint32_t kBomBytes = 3;
constexpr std::string_view kScriptExtensions[] = {"txt", "yml"};
constexpr std::string_view kLocalisationExtensions[] = {"yml"};
// Files are read and searched by this many blocking tasks at once.
constexpr std::size_t kRenameTasks = 8;

struct OpenDocument {
  std::string uri;
  DocumentText text;
  bool exact_key = false;  // the URI's path is the file key as it stands
};

struct DefinitionHit {
  SymbolAtPosition symbol;
  DocumentText text;
};

// The open document's text, else the file read on the blocking pool.
DocumentText document_text(Backend& backend, std::string_view uri, const std::string& path) {
  if (DocumentText open = backend.documents->get(uri)) return open;
  auto read = backend.run_time->blocking.spawn([path] { return read_utf8_file(fs::path(path)); }).join();
  if (read.status != TaskStatus::Finished || !read.value || !*read.value) return nullptr;
  return std::make_shared<const std::string>(std::move(**read.value));
}

bool starts_with_bom(std::string_view text) { return text.size() >= kBomBytes && has_bom(text); }

// The definition recorded at the position. The index counts line 0 from
// after a byte-order mark, the editor counts the mark as one character.
std::optional<DefinitionHit> definition_at(Backend& backend, std::string_view uri, Position position) {
  const auto path = readable_file_key(backend, uri);
  if (!path) return std::nullopt;
  DocumentText text = document_text(backend, uri, *path);
  if (!text) return std::nullopt;
  std::string_view body = *text;
  if (starts_with_bom(body)) {
    body.remove_prefix(kBomBytes);
    if (position.line == 0) position.character = position.character > 0 ? position.character - 1 : 0;
  }
  auto found = symbol_at_position(*backend.symbol_index, to_forward_slashes(*path), body, position);
  if (!found) return std::nullopt;
  return DefinitionHit{std::move(*found), std::move(text)};
}

Range definition_range(const DefinitionHit& hit) {
  LineColRange range = hit.symbol.range;
  if (starts_with_bom(*hit.text)) {
    if (range.start_line == 0) range.start_col += kBomBytes;
    if (range.end_line == 0) range.end_col += kBomBytes;
  }
  return LineIndex(*hit.text).to_lsp_range(range);
}

bool has_extension(std::string_view key, std::span<const std::string_view> extensions) {
  const std::string_view name = key.substr(key.rfind('/') + 1);
  const std::string_view extension = file_extension(name);
  return std::any_of(extensions.begin(), extensions.end(),
                     [&](std::string_view e) { return equals_ignore_ascii_case(extension, e); });
}

// The files a rename visits: open documents under the workspace root from
// their editor text, then every other file of the root from disk, each file
// key once.
std::vector<RenameSource> rename_sources(Backend& backend, const std::string& root, RenameCategory category,
                                         std::stop_token stop) {
  const bool colours = category == RenameCategory::TextColors;
  const std::span<const std::string_view> extensions =
      colours ? std::span<const std::string_view>(kLocalisationExtensions) : std::span<const std::string_view>(kScriptExtensions);
  // Localisation files for colour codes are named in lower case.
  auto wanted = [&](std::string_view key) { return colours ? key.ends_with(".yml") : has_extension(key, extensions); };

  // One open document per file key. Of two URIs of one file, the one whose
  // path is already the key wins, then the smaller URI text.
  std::map<std::string, OpenDocument> open;
  for (auto& [uri, text] : backend.documents->entries()) {
    if (!text) continue;
    auto file_key = document_file_key(backend, uri);
    if (!file_key) continue;
    std::string key = std::move(*file_key);
    if (!key_is_under(root, key) || !wanted(key)) continue;
    const auto written = uri_to_path(uri).path;
    OpenDocument candidate{uri, text, written && to_forward_slashes(*written) == key};
    auto [it, inserted] = open.try_emplace(std::move(key), candidate);
    if (!inserted && std::tie(candidate.exact_key, it->second.uri) > std::tie(it->second.exact_key, candidate.uri))
      it->second = std::move(candidate);
  }
  std::vector<RenameSource> sources;
  std::unordered_set<std::string> seen;
  for (auto& [key, document] : open) {
    seen.insert(key);
    RenameSource source{key, document.uri, document.text, nullptr};
    if (!colours)
      if (auto cached = backend.parsed_scripts->get(document.uri);
          cached && cached->first && parse_is_current(*cached->first, *document.text))
        source.parse = cached->first;
    sources.push_back(std::move(source));
  }

  const IgnorePatterns patterns = backend.config->ignore_files();
  auto listing = backend.run_time->blocking
                     .spawn([root, extensions, patterns, stop] {
                       return collect_files(fs::path(root), extensions, patterns, true, stop);
                     })
                     .join();
  if (listing.status != TaskStatus::Finished || !listing.value) return sources;
  for (const fs::path& file : *listing.value) {
    std::string key = file.generic_string();
    if (!wanted(key) || seen.contains(key)) continue;
    auto uri = path_to_uri(key);
    if (!uri) continue;
    seen.insert(key);
    sources.push_back(RenameSource{std::move(key), std::move(*uri), nullptr, nullptr});
  }
  return sources;
}

// Runs the walk over consecutive slices of `sources` on the blocking pool;
// none when it was cancelled.
std::optional<std::vector<FileRenameEdits>> walk_on_blocking_pool(Backend& backend,
                                                                  std::shared_ptr<const std::vector<RenameSource>> sources,
                                                                  std::shared_ptr<const RenameRequest> request,
                                                                  std::stop_token stop) {
  std::vector<BlockingTask<std::optional<std::vector<FileRenameEdits>>>> tasks;
  const std::size_t slice = std::max<std::size_t>(1, (sources->size() + kRenameTasks - 1) / kRenameTasks);
  for (std::size_t begin = 0; begin < sources->size(); begin += slice) {
    const std::size_t count = std::min(slice, sources->size() - begin);
    tasks.push_back(backend.run_time->blocking.spawn([sources, request, begin, count, stop] {
      return rename_in_workspace_files(std::span<const RenameSource>(sources->data() + begin, count), *request, stop);
    }));
  }
  std::vector<FileRenameEdits> out;
  bool complete = true;
  for (auto& task : tasks) {
    auto outcome = task.join();
    if (outcome.status != TaskStatus::Finished || !outcome.value || !*outcome.value) {
      complete = false;
      continue;
    }
    auto& files = **outcome.value;
    out.insert(out.end(), std::make_move_iterator(files.begin()), std::make_move_iterator(files.end()));
  }
  // A partial rename would leave dangling names: nothing is answered instead.
  if (!complete || stop.stop_requested()) return std::nullopt;
  return out;
}

}  // namespace

Json prepare_rename(Backend& backend, std::string_view uri, Position position) {
  PendingTask counted(backend);
  const auto hit = definition_at(backend, uri, position);
  if (!hit) return Json(nullptr);
  return Json(definition_range(*hit));
}

Json rename_symbol(Backend& backend, std::string_view uri, Position position, std::string_view new_name,
                   std::stop_token stop) {
  PendingTask counted(backend);
  const auto hit = definition_at(backend, uri, position);
  if (!hit) return Json(nullptr);
  const auto category = rename_category_for(hit->symbol.kind);
  if (!category) return Json(nullptr);
  // Only the workspace's own files are edited, never the game's or a dependency's.
  const auto root = backend.config->workspace_root();
  if (!root) return Json(nullptr);

  auto sources = std::make_shared<const std::vector<RenameSource>>(rename_sources(backend, *root, *category, stop));
  if (stop.stop_requested()) return Json(nullptr);
  auto request = std::make_shared<const RenameRequest>(RenameRequest{*category, hit->symbol.name, std::string(new_name)});
  const auto files = walk_on_blocking_pool(backend, std::move(sources), std::move(request), stop);
  if (!files || files->empty()) return Json(nullptr);
  return workspace_edit_json(*files);
}

Json workspace_edit_json(const std::vector<FileRenameEdits>& files) {
  Json changes = Json::object();
  for (const FileRenameEdits& file : files) {
    Json edits = Json::array();
    for (const RenameEdit& edit : file.edits) {
      Json one = Json::object();
      one["range"] = edit.range;
      one["newText"] = edit.new_text;
      edits.push_back(std::move(one));
    }
    changes[file.uri] = std::move(edits);
  }
  return Json{{"changes", std::move(changes)}};
}

}  // namespace qmk
