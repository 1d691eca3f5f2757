#include "lsp/rename_outside_sites.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "features/rename/site_search.h"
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

// One file to search: its key and its editor text when it is open.
struct Candidate {
  std::string key;
  DocumentText open;
};

// Whether a later root than `root` holds the file's place now: a file on
// disk the scan would read, a replace_path folder, or an open document the
// scan would read there.
bool replaced_now(const Backend& backend, std::span<const std::string> roots, std::size_t root,
                  const std::string& file, const IgnorePatterns& patterns) {
  if (shadow_peers(file, patterns).hidden) return true;
  const std::string& own = roots[root];
  const std::string relative = file.substr(std::min(file.size(), own.size() + (own.ends_with('/') ? 0 : 1)));
  for (std::size_t later = root + 1; later < roots.size(); ++later) {
    std::string peer = roots[later];
    if (!peer.ends_with('/')) peer += '/';
    peer += relative;
    if (open_file_text(backend, peer) && file_scan_kinds(peer, patterns).read) return true;
  }
  return false;
}

// Whether one of `files` holds a site. Ends early once `found` is set (by
// this slice or another) or `stop` is requested.
bool files_hold_site(std::span<const Candidate> files, RenameCategory category, const std::string& name,
                     std::atomic<bool>& found, std::stop_token stop) {
  for (const Candidate& file : files) {
    if (found.load(std::memory_order_relaxed) || stop.stop_requested()) break;
    std::optional<std::string> read;
    if (!file.open) read = read_disk_text(fs::path(file.key));
    if (!file.open && !read) continue;
    if (script_holds_site(file.open ? std::string_view(*file.open) : std::string_view(*read), category, name)) {
      found.store(true, std::memory_order_relaxed);
      return true;
    }
  }
  return false;
}

}  // namespace

std::optional<bool> site_outside_workspace(Backend& backend, const RenameTarget& target, const std::string& real_root,
                                           std::stop_token stop) {
  const auto roots = backend.scan_roots.load();
  if (!roots) return false;
  std::vector<bool> outside;
  for (const std::string& root : *roots) {
    const auto real = real_path(fs::path(root));
    outside.push_back(!real || !key_is_under(real_root, *real));
  }
  if (std::none_of(outside.begin(), outside.end(), [](bool o) { return o; })) return false;

  const IgnorePatterns patterns = backend.config->ignore_files();
  auto files = std::make_shared<std::vector<Candidate>>();
  for (std::string& file : files_with_words_of(backend.symbol_index->script_words, target.name)) {
    const auto root = root_index_of_path(*roots, file);
    if (!root || !outside[*root] || replaced_now(backend, *roots, *root, file, patterns)) continue;
    DocumentText open = open_file_text(backend, file);
    files->push_back(Candidate{std::move(file), std::move(open)});
  }
  if (files->empty()) return false;

  auto found = std::make_shared<std::atomic<bool>>(false);
  std::vector<BlockingTask<bool>> searches;
  const std::size_t slice = std::max<std::size_t>(1, (files->size() + kSearchTasks - 1) / kSearchTasks);
  for (std::size_t begin = 0; begin < files->size(); begin += slice) {
    const std::span<const Candidate> part(files->data() + begin, std::min(slice, files->size() - begin));
    searches.push_back(backend.run_time->blocking.spawn(
        [files, part, category = target.category, name = target.name, found, stop] {
          return files_hold_site(part, category, name, *found, stop);
        }));
  }
  bool complete = true;
  for (auto& search : searches) {
    const auto outcome = search.join();
    complete = complete && outcome.status == TaskStatus::Finished && outcome.value;
  }
  if (found->load()) return true;
  if (!complete || stop.stop_requested()) return std::nullopt;
  return false;
}

}  // namespace qmk
