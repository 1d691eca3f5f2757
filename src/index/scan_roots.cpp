/*
 * Keeps the process-wide list of scan roots behind one mutex and answers path questions against
 * it. Roots are made canonical once, when the list is set; readers then take copies, or hold
 * ScanRootsLock to read the list in place. The path functions take their roots as arguments and
 * touch no shared state, so they can run while that lock is held. They bring both slash styles to
 * one form before comparing, by conversion or, in is_same_file, character by character.
 */
#include "index/scan_roots.h"

#include <filesystem>
#include <system_error>

namespace qmk {
namespace {

struct RootList {
  std::mutex mu;
  std::vector<std::string> roots;
  std::vector<std::string> replace_paths;
};

RootList& root_list() {
  static RootList list;
  return list;
}

// "/", "C:/" and "//" are bare roots whose trailing "/" is part of the name.
bool is_bare_root(std::string_view p) {
  if (p == "/" || p == "//") return true;
  return p.size() == 3 && p[1] == ':' && p[2] == '/';
}

// Stops at a bare root: "/mod//" becomes "/mod", but "C:/" stays, since "C:" would name a drive's
// current folder.
std::string strip_trailing_slash(std::string p) {
  while (p.size() > 1 && p.back() == '/' && !is_bare_root(p)) p.pop_back();
  return p;
}

bool is_slash(char c) { return c == '/' || c == '\\'; }

// Either slash counts, so a stored path is read as it is, unconverted.
bool is_absolute_key(std::string_view p) {
  if (!p.empty() && is_slash(p.front())) return true;
  return p.size() >= 3 && p[1] == ':' && is_slash(p[2]) &&
         ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

// Equal texts once every backslash reads as a slash.
bool same_path_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && !(is_slash(a[i]) && is_slash(b[i]))) return false;
  return true;
}

}  // namespace

SharedStr normalize_path_key(std::string_view path) { return SharedStr(to_forward_slashes(path)); }

std::string canonical_root(std::string_view root) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p(to_forward_slashes(root));
  fs::path abs = fs::absolute(p, ec);
  if (ec) return strip_trailing_slash(to_forward_slashes(root));
  fs::path canon = fs::weakly_canonical(abs, ec);
  // Without file system help, "." and ".." are still folded by text alone, so symbolic links stay
  // unresolved.
  if (ec) canon = abs.lexically_normal();
  return strip_trailing_slash(to_forward_slashes(canon.generic_string()));
}

void set_scan_roots(std::vector<std::string> roots, std::vector<std::string> replace_paths) {
  // Done before locking, so readers never wait on file system calls.
  for (auto& r : roots) r = canonical_root(r);
  RootList& list = root_list();
  std::vector<std::string> old;
  {
    std::lock_guard lock(list.mu);
    // The previous roots move to a local declared outside the block, so they are freed after the
    // mutex is released.
    old.swap(list.roots);
    list.roots = std::move(roots);
    list.replace_paths = std::move(replace_paths);
  }
}

std::vector<std::string> scan_replace_paths() {
  RootList& list = root_list();
  std::lock_guard lock(list.mu);
  return list.replace_paths;
}

std::vector<std::string> scan_roots() {
  RootList& list = root_list();
  std::lock_guard lock(list.mu);
  return list.roots;
}

// The mutex is not recursive: a thread holding this object must not call scan_roots,
// scan_replace_paths or set_scan_roots.
ScanRootsLock::ScanRootsLock() : lock_(root_list().mu), roots_(&root_list().roots) {}

std::optional<std::size_t> root_index_of_path(std::span<const std::string> roots, std::string_view path) {
  const std::string key = to_forward_slashes(path);
  std::optional<std::string> best;
  for (const auto& entry : roots) {
    std::string root = strip_trailing_slash(to_forward_slashes(entry));
    if (!key_is_under(root, key)) continue;
    // With roots "/game" and "/game/mod", the path "/game/mod/a.txt" belongs to the second,
    // whatever their order.
    if (!best || root.size() > best->size()) best = std::move(root);
  }
  if (!best) return std::nullopt;
  for (std::size_t i = 0; i < roots.size(); ++i)
    if (strip_trailing_slash(to_forward_slashes(roots[i])) == *best) return i;
  return std::nullopt;
}

std::string path_below_root(std::string_view root, std::string_view file) {
  const std::string key = to_forward_slashes(file);
  const std::string base = strip_trailing_slash(to_forward_slashes(root));
  if (!key_is_under(base, key) || key.size() <= base.size()) return key;
  // A bare root already ends in the separator; otherwise one more character is skipped, so "/mod"
  // and "/mod/a.txt" give "a.txt".
  return key.substr(base.back() == '/' ? base.size() : base.size() + 1);
}

bool layer_goes_before(const LayerOrder& order, std::string_view root, std::string_view file, std::string_view other) {
  const std::string a = path_below_root(root, file);
  const std::string b = path_below_root(root, other);
  const auto read_before = [&](const std::string& x, const std::string& y) {
    return order.read_before ? order.read_before(x, y) : x < y;
  };
  // Swapping the arguments, not negating the result, keeps equal paths unordered in both
  // directions.
  return order.first_kept ? read_before(b, a) : read_before(a, b);
}

// Runs once per record when a file's entries are swept: no allocation.
bool is_same_file(std::string_view stored, std::string_view query) {
  if (stored.empty()) return false;
  if (same_path_text(stored, query)) return true;
  if (is_absolute_key(stored)) return false;
  std::string_view tail = stored;
  if (tail.size() >= 2 && tail[0] == '.' && is_slash(tail[1])) tail.remove_prefix(2);
  if (tail.empty()) return false;
  if (same_path_text(query, tail)) return true;
  // The stored "common/a.txt" matches "/mod/common/a.txt" but not "/mod/uncommon/a.txt". The size
  // test comes first because the subtractions would otherwise wrap.
  return query.size() > tail.size() && same_path_text(query.substr(query.size() - tail.size()), tail) &&
         is_slash(query[query.size() - tail.size() - 1]);
}

}  // namespace qmk
