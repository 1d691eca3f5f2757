#include "scanner/file_walk.h"

#include <sys/stat.h>

#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "scanner/ignore.h"
#include "utils/ascii_case.h"

namespace qmk {

namespace fs = std::filesystem;

void walk_files(const fs::path& root, const IgnorePatterns& patterns, bool skip_git,
                const std::function<void(const fs::path&)>& visit, std::stop_token stop) {
  std::vector<fs::path> pending{root};
  // (device, inode) of the folders entered: a bind mount or a loop of any
  // other kind is entered once.
  std::set<std::pair<dev_t, ino_t>> entered;
  // A link to a folder above the root would walk everything around the root
  // (a link to "/" the whole disk): those folders count as entered.
  std::error_code canon_ec;
  for (fs::path above = fs::weakly_canonical(root, canon_ec); !canon_ec && above.has_relative_path();) {
    above = above.parent_path();
    struct stat info {};
    if (::stat(above.c_str(), &info) == 0) entered.emplace(info.st_dev, info.st_ino);
  }
  while (!pending.empty() && !stop.stop_requested()) {
    const fs::path folder = std::move(pending.back());
    pending.pop_back();
    if (is_ignored_path(folder.native(), patterns)) continue;
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !entered.emplace(info.st_dev, info.st_ino).second) continue;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) continue;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec || stop.stop_requested()) break;
      const fs::directory_entry& entry = *it;
      // A link to a folder is a folder; the entered set ends a link cycle.
      std::error_code type_ec;
      if (entry.is_directory(type_ec)) {
        if (skip_git && entry.path().filename() == ".git") continue;
        pending.push_back(entry.path());
      } else if (!is_ignored_path(entry.path().native(), patterns)) {
        visit(entry.path());
      }
    }
  }
}

std::string_view file_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

bool extension_is(std::string_view name, std::string_view extension) {
  const std::string_view ext = file_extension(name);
  return !ext.empty() && equals_ignore_ascii_case(ext, extension);
}

std::vector<fs::path> collect_files(const fs::path& root, std::span<const std::string_view> extensions,
                                    const IgnorePatterns& patterns, bool skip_git, std::stop_token stop) {
  std::vector<fs::path> out;
  walk_files(root, patterns, skip_git, [&](const fs::path& file) {
    const std::string name = file.filename().string();
    for (std::string_view wanted : extensions) {
      if (extension_is(name, wanted)) {
        out.push_back(file);
        return;
      }
    }
  }, stop);
  return out;
}

}  // namespace qmk
