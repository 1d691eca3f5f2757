/*
 * Finds the renamable name under a cursor, gathers the workspace files a rename has to read, and
 * searches them for the name. target_at works on a single document, while workspace_name_sites
 * chains the others: rename_sources lists the files in one blocking task, walk_on_blocking_pool
 * searches them in slices, and the edits found become locations. The editor's text of an open
 * document goes before the disk's throughout, and a cached parse is used only when it was made
 * from that same text. A stopped listing comes back short, so the stop token has to be checked
 * before its sources are used.
 */
#include "lsp/rename_walk.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <span>
#include <tuple>
#include <utility>

#include "data/variable_reference.h"
#include "features/rename/color_code_rename.h"
#include "features/rename/rename_category.h"
#include "features/variables/variable_sites.h"
#include "index/document_identity.h"
#include "lsp/backend.h"
#include "lsp/document_keys.h"
#include "lsp/document_revisions.h"
#include "parser/parser.h"
#include "scanner/file_walk.h"
#include "utils/ascii_case.h"
#include "utils/file_extension.h"
#include "utils/file_text.h"
#include "utils/line_index.h"
#include "utils/paths.h"
#include "utils/real_paths.h"
#include "utils/text_lines.h"
#include "utils/uri.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

// Byte columns shift by this much on the first line of a text with a byte-order mark, editor
// characters only by one.
constexpr std::uint32_t kBomBytes = 3;
constexpr std::string_view kScriptExtensions[] = {"txt", "yml"};
// A variable is also read in interface texts.
constexpr std::string_view kVariableExtensions[] = {"txt", "yml", "gui"};
constexpr std::string_view kColourExtensions[] = {"yml", "gfx"};
// An idea's text keys are also read in interface, sprite and asset files.
constexpr std::string_view kIdeaExtensions[] = {"txt", "yml", "gui", "gfx", "asset"};
// Files are read and searched by this many blocking tasks at once.
constexpr std::size_t kRenameTasks = 8;

// The extensions of the files a rename of `category` reads.
std::span<const std::string_view> rename_extensions(RenameCategory category) {
  // A category without a case here reads script and localisation files only, so one whose names
  // also stand in interface files needs its own list.
  switch (category) {
    case RenameCategory::TextColors: return kColourExtensions;
    case RenameCategory::Variables: return kVariableExtensions;
    case RenameCategory::Ideas: return kIdeaExtensions;
    default: return kScriptExtensions;
  }
}

// The open document's text as sent, else the file read on the blocking pool.
DocumentText document_text(Backend& backend, const SentState& sent, std::string_view uri, const std::string& path) {
  // An open document wins even where its text differs from the disk's. Otherwise this thread waits
  // for the read, and null stands both for a task that did not finish and for a file that gave no
  // text.
  if (DocumentText open = sent.text(uri)) return open;
  auto read = backend.run_time->blocking.spawn([path] { return read_disk_text(fs::path(path)); }).join();
  if (read.status != TaskStatus::Finished || !read.value || !*read.value) return nullptr;
  return std::make_shared<const std::string>(std::move(**read.value));
}

bool starts_with_bom(std::string_view text) { return text.size() >= kBomBytes && has_bom(text); }

// The cached parse of the open text when it was made from it, else a new one.
std::shared_ptr<const ParsedFile> parse_of(Backend& backend, std::string_view uri, const DocumentText& text) {
  // The cache is keyed by URI and may hold the parse of an earlier text, whose offsets would not
  // fit this one. A new parse is returned without being stored here.
  if (auto cached = backend.parsed_scripts->get(uri); cached && cached->first && parse_is_current(*cached->first, *text))
    return cached->first;
  return std::make_shared<const ParsedFile>(parse_script(text));
}

// A file the walk may visit: its real path, and whether the path it was
// found under names it the same way below the root (no link on the way).
struct Candidate {
  RenameSource source;
  bool natural = false;
};

}  // namespace

// The parse counts line 0 from after a byte-order mark, the editor counts
// the mark as one character. In a localisation file a colour code's use
// ("§R") is one too.
std::optional<TargetHit> target_at(Backend& backend, const SentState& sent, std::string_view uri, Position position) {
  const auto path = readable_file_key(backend, uri);
  if (!path) return std::nullopt;
  DocumentText text = document_text(backend, sent, uri, *path);
  if (!text) return std::nullopt;
  const bool localisation = is_localisation_path(*path);
  // These files are not parsed as script. For a path without a slash rfind gives npos, and npos +
  // 1 is 0, so the whole path then counts as the file name.
  if (localisation || extension_is(path->substr(path->rfind('/') + 1), "gui")) {
    auto found = variable_named_at(*path, *text, nullptr, position, known_variable(*backend.symbol_index));
    // A variable the index does not know is not accepted, but the position still gets its chance
    // as a colour code.
    if (found && backend.symbol_index->variable_occurrences.knows(found->name))
      return TargetHit{RenameTarget{RenameCategory::Variables, std::move(found->name), {}}, found->site.range};
    // A colour code's use in a text.
    auto code = localisation ? color_code_at(*text, position) : std::nullopt;
    if (!code || !backend.symbol_index->text_colours.contains(code->code)) return std::nullopt;
    return TargetHit{RenameTarget{RenameCategory::TextColors, std::move(code->code), {}}, code->range};
  }
  const auto parse = parse_of(backend, uri, text);
  const bool bom = starts_with_bom(*text) && parse->text_view().size() + kBomBytes == text->size();
  if (bom && position.line == 0) position.character = position.character > 0 ? position.character - 1 : 0;
  const auto [line, col] = position_to_byte_column(parse->text_view(), position.line, position.character);
  static const std::vector<std::string> kNoRoots;
  const auto roots = backend.scan_roots.load();
  const std::string relative = identify_file(*path, roots ? *roots : kNoRoots).relative_path;
  auto target = rename_target_at(*backend.symbol_index, *parse, relative, line, col);
  if (!target) return std::nullopt;
  LineColRange range = target->range;
  if (starts_with_bom(*text)) {
    if (range.start_line == 0) range.start_col += kBomBytes;
    if (range.end_line == 0) range.end_col += kBomBytes;
  }
  const Range shown = LineIndex(*text).to_lsp_range(range);
  return TargetHit{std::move(*target), shown};
}

// The result is a view, and for names other than variables it points into the target, which must
// outlive it. workspace_name_sites copies it into a string for that reason.
std::string_view shown_name(const RenameTarget& target) {
  return target.category == RenameCategory::Variables ? variable_spelling(target.name).part
                                                      : std::string_view(target.name);
}

// When the links cannot be resolved the configured root is used as it stands, so an empty result
// means only that no workspace is set.
std::optional<std::string> real_workspace_root(Backend& backend) {
  const auto root = backend.config->workspace_root();
  if (!root) return std::nullopt;
  return real_path(fs::path(*root)).value_or(*root);
}

// Of several names of one file, an open document wins, then the natural
// name, then the one met first.
RenameFiles rename_sources(Backend& backend, const SentState& sent, const std::string& root,
                           const std::string& real_root, RenameCategory category, std::stop_token stop) {
  const std::span<const std::string_view> extensions = rename_extensions(category);
  // The lambda refers to the local `extensions`, and a copy of it runs on the pool, so the join
  // below has to come before this function returns.
  auto wanted = [&](std::string_view key) {
    const std::string_view extension = file_extension(key.substr(key.rfind('/') + 1));
    return std::any_of(extensions.begin(), extensions.end(),
                       [&](std::string_view e) { return equals_ignore_ascii_case(extension, e); });
  };
  // (URI, text, file key) of the open documents.
  std::vector<std::tuple<std::string, DocumentText, std::string>> documents;
  for (const auto& [uri, document] : sent.documents)
    if (auto key = document_file_key(backend, uri); document.text && key)
      documents.emplace_back(uri, document.text, std::move(*key));
  const IgnorePatterns patterns = backend.config->ignore_files();
  auto listed = backend.run_time->blocking
                    .spawn([root, real_root, extensions, patterns, documents, wanted, stop] {
                      RealPathCache reals;
                      // Real path -> the chosen name; open documents first.
                      std::map<std::string, Candidate> chosen;
                      // `written`: the path as the URI or the walk spells it; `key`: its file key.
                      auto consider = [&](const std::string& written, const std::string& key, std::string uri,
                                          DocumentText text) {
                        // The resolved path decides: a link that leads out of the real root is
                        // dropped, and the extension tested is that of the file it leads to, not
                        // that of the link.
                        const auto real = reals.resolve(fs::path(key));
                        if (!real || !key_is_under(real_root, *real) || !wanted(*real)) return;
                        // Compares what follows each root. With root /w, real root /r and real
                        // path /r/a/x.txt, the spelling /w/a/x.txt is natural, while /w/b/x.txt,
                        // reached through a link, is not. The length checks keep substr from
                        // throwing.
                        const bool natural = written.size() >= root.size() && real->size() >= real_root.size() &&
                                             written.substr(root.size()) == real->substr(real_root.size());
                        Candidate candidate{RenameSource{*real, std::move(uri), std::move(text), nullptr}, natural};
                        // The candidate is passed as an lvalue and so copied, which leaves it
                        // whole for the comparison below.
                        auto [it, inserted] = chosen.try_emplace(*real, candidate);
                        if (inserted) return;
                        const Candidate& held = it->second;
                        const bool open = candidate.source.text != nullptr;
                        const bool held_open = held.source.text != nullptr;
                        // Tuples compare from the left, so an open document under a linked name
                        // (true, false) beats an unopened file under its natural name (false,
                        // true). Between open documents that tie, the smaller URI wins, which
                        // makes the choice independent of the order they are met in.
                        if (std::tie(open, candidate.natural) > std::tie(held_open, held.natural) ||
                            (open && held_open && candidate.natural == held.natural &&
                             candidate.source.uri < held.source.uri))
                          it->second = std::move(candidate);
                      };
                      for (const auto& [uri, text, key] : documents) {
                        const auto path = uri_to_path(uri).path;
                        consider(path ? to_forward_slashes(*path) : key, key, uri, text);
                      }
                      // The walk follows no link: a folder's real path is the real root's.
                      std::vector<std::string> unlisted;
                      const auto unlisted_folder = [&](const fs::path& folder) {
                        const fs::path below = folder.lexically_relative(root);
                        // For the root itself the relative path is ".", which would leave "/." at
                        // the end of the key. With real root /r, a folder sub is recorded as
                        // /r/sub.
                        unlisted.push_back(below == "." ? real_root : (fs::path(real_root) / below).generic_string());
                      };
                      for (const fs::path& file :
                           collect_files(fs::path(root), extensions, patterns, true, stop, unlisted_folder)) {
                        // Nothing in the result marks a list cut short here.
                        if (stop.stop_requested()) break;
                        const std::string key = file.generic_string();
                        // A walked file carries no text, which sets it apart from an open
                        // document; one whose path has no URI form is skipped.
                        if (auto uri = path_to_uri(key)) consider(key, key, std::move(*uri), nullptr);
                      }
                      std::vector<Candidate> out;
                      out.reserve(chosen.size());
                      // The map is ordered by real path, so the sources leave in that order.
                      for (auto& [real, candidate] : chosen) out.push_back(std::move(candidate));
                      return std::pair(std::move(out), std::move(unlisted));
                    })
                    .join();
  RenameFiles files;
  if (listed.status != TaskStatus::Finished || !listed.value) return files;
  files.unlisted = std::move(listed.value->second);
  std::vector<RenameSource>& sources = files.sources;
  for (Candidate& candidate : listed.value->first) {
    RenameSource source = std::move(candidate.source);
    // Colour renames get no parse attached. For the others `parse` stays null unless the cached
    // one fits the text.
    if (source.text && category != RenameCategory::TextColors)
      if (auto cached = backend.parsed_scripts->get(source.uri);
          cached && cached->first && parse_is_current(*cached->first, *source.text))
        source.parse = cached->first;
    sources.push_back(std::move(source));
  }
  return files;
}

// The walk runs over consecutive slices of `sources`.
std::optional<std::vector<FileRenameEdits>> walk_on_blocking_pool(Backend& backend,
                                                                  std::shared_ptr<const std::vector<RenameSource>> sources,
                                                                  std::shared_ptr<const RenameRequest> request,
                                                                  std::stop_token stop) {
  std::vector<BlockingTask<std::optional<std::vector<FileRenameEdits>>>> tasks;
  // Rounds up to keep within kRenameTasks: 20 sources give (20 + 7) / 8 = 3 per slice, so seven
  // tasks, the last with two files. Without sources no task starts and the result is an empty
  // list, not none.
  const std::size_t slice = std::max<std::size_t>(1, (sources->size() + kRenameTasks - 1) / kRenameTasks);
  for (std::size_t begin = 0; begin < sources->size(); begin += slice) {
    const std::size_t count = std::min(slice, sources->size() - begin);
    // Each task shares ownership of the sources and the request, because its span points into the
    // vector.
    tasks.push_back(backend.run_time->blocking.spawn([sources, request, begin, count, stop] {
      return rename_in_workspace_files(std::span<const RenameSource>(sources->data() + begin, count), *request, stop);
    }));
  }
  std::vector<FileRenameEdits> out;
  bool complete = true;
  // Every task is joined even after one has failed. Joining in slice order also keeps the results
  // in that order, whichever task ends first.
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

std::optional<std::vector<Location>> workspace_name_sites(Backend& backend, const SentState& sent,
                                                          const RenameTarget& target, std::stop_token stop) {
  const auto root = backend.config->workspace_root();
  const auto real_root = real_workspace_root(backend);
  if (!root || !real_root) return std::nullopt;
  auto sources = std::make_shared<const std::vector<RenameSource>>(
      rename_sources(backend, sent, *root, *real_root, target.category, stop).sources);
  if (stop.stop_requested()) return std::nullopt;
  // No new name is involved: the request carries the target's present name as the editor shows it.
  RenameRequest request{target.category, target.name, std::string(shown_name(target)), *real_root};
  request.name_only = true;
  auto files = walk_on_blocking_pool(backend, std::move(sources),
                                     std::make_shared<const RenameRequest>(std::move(request)), stop);
  if (!files) return std::nullopt;
  // The sources came by real path, and a document opened through a link has a URI that may sort
  // elsewhere.
  std::sort(files->begin(), files->end(),
            [](const FileRenameEdits& a, const FileRenameEdits& b) { return a.uri < b.uri; });
  std::vector<Location> out;
  for (const FileRenameEdits& file : *files)
    for (const RenameEdit& edit : file.edits) out.push_back(Location{file.uri, name_range(edit)});
  return out;
}

}  // namespace qmk
