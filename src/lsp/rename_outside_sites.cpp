#include "lsp/rename_outside_sites.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iterator>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "features/hover/loc_patterns.h"
#include "features/rename/reference_rules.h"
#include "features/rename/rename_category.h"
#include "features/rename/site_search.h"
#include "features/rename/workspace_rename.h"
#include "index/scan_roots.h"
#include "index/script_words.h"
#include "lsp/backend.h"
#include "lsp/document_keys.h"
#include "scanner/file_scan_kinds.h"
#include "scanner/file_shadowing.h"
#include "utils/file_text.h"
#include "utils/paths.h"
#include "utils/real_paths.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

// Files are read and searched by this many blocking tasks at once.
constexpr std::size_t kSearchTasks = 8;

// One file to search: its key, its path below its root and its editor text
// when it is open.
struct Candidate {
  std::string key;
  std::string relative;
  DocumentText open;
};

// Whether a later root than `root` holds the file's place now: a file on
// disk the scan would read, a replace_path folder, or an open document the
// scan would read there.
bool replaced_now(const Backend& backend, const SentState& sent, std::span<const std::string> roots, std::size_t root,
                  const std::string& file, const IgnorePatterns& patterns) {
  if (shadow_peers(file, patterns).hidden) return true;
  const std::string& own = roots[root];
  const std::string relative = file.substr(std::min(file.size(), own.size() + (own.ends_with('/') ? 0 : 1)));
  for (std::size_t later = root + 1; later < roots.size(); ++later) {
    std::string peer = roots[later];
    if (!peer.ends_with('/')) peer += '/';
    peer += relative;
    if (sent_file_text(backend, sent, peer) && file_scan_kinds(peer, patterns).read) return true;
  }
  return false;
}

// Searches `files`, the slice of the whole list that starts at `begin`, in
// order, and lowers `first` to the index of the first one holding a site.
// Ends once a file before the one at hand holds a site (found by this slice
// or another) or `stop` is requested. False when it ended by `stop` before
// it knew its first file holding a site.
bool search_slice(std::span<const Candidate> files, std::size_t begin, RenameCategory category,
                  const std::string& name, std::atomic<std::size_t>& first, std::stop_token stop) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (first.load(std::memory_order_relaxed) < begin + i) return true;
    if (stop.stop_requested()) return false;
    const Candidate& file = files[i];
    std::optional<std::string> read;
    if (!file.open) read = read_disk_text(fs::path(file.key));
    if (!file.open && !read) continue;
    if (script_holds_site(file.relative, file.open ? std::string_view(*file.open) : std::string_view(*read), category,
                          name)) {
      std::size_t held = first.load(std::memory_order_relaxed);
      while (begin + i < held && !first.compare_exchange_weak(held, begin + i, std::memory_order_relaxed)) {
      }
      return true;
    }
  }
  return true;
}

// Whether `text` reads one of `keys` as "$key$" or "$key|format$".
bool text_reads_key(std::string_view text, const std::vector<std::string>& keys) {
  for (auto m = find_variable_reference(text, 0); m; m = find_variable_reference(text, m->end)) {
    const std::string_view group = m->group(text);
    const std::string_view key = group.substr(0, group.find('|'));
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return true;
  }
  return false;
}

// The first localisation file of a root outside the workspace, by root
// order then path, whose texts in the index read one of `keys`, with its
// root; none when no file does.
std::optional<std::pair<std::size_t, std::string>> text_outside_reading(const Backend& backend,
                                                                        const SentState& sent,
                                                                        std::span<const std::string> roots,
                                                                        const std::vector<bool>& outside,
                                                                        const std::vector<std::string>& keys,
                                                                        const IgnorePatterns& patterns) {
  if (keys.empty()) return std::nullopt;
  std::vector<std::string> files;
  const auto& entries = backend.symbol_index->localisation_keys;
  for (std::size_t shard = 0; shard < entries.shard_count(); ++shard)
    entries.for_each_in_shard(shard, [&](const SharedStr&, const LayeredValue<LocEntry>& value) {
      for (const LocEntry& entry : value.layers())
        if (entry.text.find('$') != std::string::npos && text_reads_key(entry.text, keys))
          files.push_back(entry.file.str());
    });
  std::vector<std::pair<std::size_t, std::string>> ordered;
  for (std::string& file : files)
    if (const auto root = root_index_of_path(roots, file); root && outside[*root])
      ordered.emplace_back(*root, std::move(file));
  std::sort(ordered.begin(), ordered.end());
  ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
  for (auto& [root, file] : ordered)
    if (!replaced_now(backend, sent, roots, root, file, patterns)) return std::pair(root, std::move(file));
  return std::nullopt;
}

// The scan roots, and which of them lie outside the workspace's real root
// (all of them without one).
struct OutsideRoots {
  std::shared_ptr<const std::vector<std::string>> roots;
  std::vector<bool> outside;
  bool any() const { return std::find(outside.begin(), outside.end(), true) != outside.end(); }
};

OutsideRoots outside_roots(const Backend& backend, const std::string& real_root) {
  OutsideRoots out{backend.scan_roots.load(), {}};
  if (!out.roots) return out;
  for (const std::string& root : *out.roots) {
    const auto real = real_path(fs::path(root));
    out.outside.push_back(!real || !key_is_under(real_root, *real));
  }
  return out;
}

// The script files of the roots outside the workspace that may hold a site
// of `target` or a use of one of `text_keys`, by root order, then path: the
// files that spell the name or such a key (of an event, whose id has many
// spellings, those holding a key that names one), but those a later root
// replaces now.
std::vector<Candidate> outside_scripts(const Backend& backend, const SentState& sent, const RenameTarget& target,
                                       const OutsideRoots& roots, const std::vector<std::string>& text_keys,
                                       const IgnorePatterns& patterns) {
  std::vector<std::string> spelled;
  const auto add_files_with = [&](std::string_view words) {
    std::vector<std::string> more = files_with_words_of(backend.symbol_index->script_words, words);
    std::vector<std::string> both;
    std::set_union(spelled.begin(), spelled.end(), more.begin(), more.end(), std::back_inserter(both));
    spelled = std::move(both);
  };
  if (target.category == RenameCategory::Events) {
    for (const std::string_view key : event_site_keys()) add_files_with(key);
  } else {
    add_files_with(target.name);
  }
  for (const std::string& key : text_keys)
    if (key != target.name) add_files_with(key);
  // By root order, then by path: the word lists give each root's files sorted.
  std::vector<std::pair<std::size_t, Candidate>> ordered;
  for (std::string& file : spelled) {
    const auto root = root_index_of_path(*roots.roots, file);
    if (!root || !roots.outside[*root] || replaced_now(backend, sent, *roots.roots, *root, file, patterns)) continue;
    DocumentText open = sent_file_text(backend, sent, file);
    const std::string& own = (*roots.roots)[*root];
    std::string relative = file.substr(std::min(file.size(), own.size() + (own.ends_with('/') ? 0 : 1)));
    ordered.emplace_back(*root, Candidate{std::move(file), std::move(relative), std::move(open)});
  }
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<Candidate> out;
  out.reserve(ordered.size());
  for (auto& [root, candidate] : ordered) out.push_back(std::move(candidate));
  return out;
}

// The name's own sites in `files`, in their order, as references list them.
std::vector<std::pair<std::string, std::vector<Range>>> name_sites_in(std::span<const Candidate> files,
                                                                      const RenameTarget& target,
                                                                      std::stop_token stop) {
  std::vector<std::pair<std::string, std::vector<Range>>> out;
  RenameRequest request{target.category, target.name, target.name};
  request.name_only = true;
  for (const Candidate& file : files) {
    if (stop.stop_requested()) break;
    std::optional<std::string> read;
    if (!file.open) read = read_disk_text(fs::path(file.key));
    if (!file.open && !read) continue;
    const std::string_view text = file.open ? std::string_view(*file.open) : std::string_view(*read);
    if (!may_spell(text, target.name, target.category)) continue;
    std::vector<Range> ranges;
    for (const RenameEdit& edit : script_file_rename_edits(request, file.relative, text, nullptr).edits)
      ranges.push_back(name_range(edit));
    if (!ranges.empty()) out.emplace_back(file.key, std::move(ranges));
  }
  return out;
}

}  // namespace

std::optional<OutsideSite> site_outside_workspace(Backend& backend, const SentState& sent, const RenameTarget& target,
                                                  const std::string& real_root, std::stop_token stop) {
  const OutsideRoots roots = outside_roots(backend, real_root);
  if (!roots.roots || !roots.any()) return OutsideSite{};

  const IgnorePatterns patterns = backend.config->ignore_files();
  // A localisation text of the game or a dependency that reads a text key the rename renames.
  std::vector<std::string> text_keys;
  for (auto& [key, unused] : renamed_text_keys(RenameRequest{target.category, target.name, target.name}))
    text_keys.push_back(std::move(key));
  const auto text = text_outside_reading(backend, sent, *roots.roots, roots.outside, text_keys, patterns);
  const auto with_text = [&](std::optional<std::string> script) {
    if (!text) return OutsideSite{std::move(script)};
    const auto root = script ? root_index_of_path(*roots.roots, *script) : std::nullopt;
    if (root && std::pair(*root, *script) < *text) return OutsideSite{std::move(script)};
    return OutsideSite{text->second};
  };
  auto files = std::make_shared<std::vector<Candidate>>(outside_scripts(backend, sent, target, roots, text_keys, patterns));
  if (files->empty()) return with_text(std::nullopt);

  constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();
  auto first = std::make_shared<std::atomic<std::size_t>>(kNone);
  std::vector<std::pair<std::size_t, BlockingTask<bool>>> searches;
  const std::size_t slice = std::max<std::size_t>(1, (files->size() + kSearchTasks - 1) / kSearchTasks);
  for (std::size_t begin = 0; begin < files->size(); begin += slice) {
    const std::span<const Candidate> part(files->data() + begin, std::min(slice, files->size() - begin));
    searches.emplace_back(begin, backend.run_time->blocking.spawn(
                                     [files, part, begin, category = target.category, name = target.name, first, stop] {
                                       return search_slice(part, begin, category, name, *first, stop);
                                     }));
  }
  // Unsettled while a slice before the first file found did not finish.
  std::size_t unfinished = kNone;
  for (auto& [begin, search] : searches) {
    const auto outcome = search.join();
    if (outcome.status != TaskStatus::Finished || !outcome.value || !*outcome.value)
      unfinished = std::min(unfinished, begin);
  }
  const std::size_t found = first->load();
  if (unfinished < found || (found == kNone && stop.stop_requested())) return std::nullopt;
  if (found == kNone) return with_text(std::nullopt);
  return with_text((*files)[found].key);
}

std::optional<std::vector<Location>> outside_name_sites(Backend& backend, const SentState& sent,
                                                        const RenameTarget& target,
                                                        const std::optional<std::string>& real_root,
                                                        std::stop_token stop) {
  std::vector<Location> out;
  const OutsideRoots roots = outside_roots(backend, real_root.value_or(std::string()));
  if (!roots.roots || !roots.any()) return out;
  auto files = std::make_shared<std::vector<Candidate>>(
      outside_scripts(backend, sent, target, roots, {}, backend.config->ignore_files()));
  std::vector<BlockingTask<std::vector<std::pair<std::string, std::vector<Range>>>>> searches;
  const std::size_t slice = std::max<std::size_t>(1, (files->size() + kSearchTasks - 1) / kSearchTasks);
  for (std::size_t begin = 0; begin < files->size(); begin += slice) {
    const std::span<const Candidate> part(files->data() + begin, std::min(slice, files->size() - begin));
    searches.push_back(
        backend.run_time->blocking.spawn([files, part, target, stop] { return name_sites_in(part, target, stop); }));
  }
  bool complete = true;
  for (auto& search : searches) {
    auto outcome = search.join();
    if (outcome.status != TaskStatus::Finished || !outcome.value) {
      complete = false;
      continue;
    }
    for (auto& [key, ranges] : *outcome.value) {
      const auto uri = answer_uri(backend, key);
      if (!uri) continue;
      for (const Range& range : ranges) out.push_back(Location{*uri, range});
    }
  }
  if (!complete || stop.stop_requested()) return std::nullopt;
  return out;
}

}  // namespace qmk
