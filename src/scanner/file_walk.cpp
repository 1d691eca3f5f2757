#include "scanner/file_walk.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "scanner/ignore.h"

namespace qmk {

namespace fs = std::filesystem;

namespace {

using FolderId = std::pair<dev_t, ino_t>;

// The folders above `root`: a bind mount of one of them below the root would
// walk everything around it (of "/" the whole disk), so they count as entered.
std::set<FolderId> folders_above(const fs::path& root) {
  std::set<FolderId> out;
  std::error_code ec;
  for (fs::path above = fs::weakly_canonical(root, ec); !ec && above.has_relative_path();) {
    above = above.parent_path();
    struct stat info {};
    if (::stat(above.c_str(), &info) == 0) out.emplace(info.st_dev, info.st_ino);
  }
  return out;
}

// Whether an error says the path is gone (or no folder any more).
bool gone(const std::error_code& ec) {
  return ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory;
}

std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

void walk_tree(const fs::path& root, const FolderTest& enter, const FileVisit& visit, std::stop_token stop,
               const FileVisit& passed_link, const FileVisit& unlisted) {
  std::set<FolderId> entered = folders_above(root);
  std::vector<fs::path> pending{root};
  while (!pending.empty() && !stop.stop_requested()) {
    const fs::path folder = std::move(pending.back());
    pending.pop_back();
    // `unlisted` hears of the folder once, for an error that is no sign of it gone.
    bool told = false;
    const auto tell = [&](const std::error_code& ec) {
      if (!unlisted || told || gone(ec)) return;
      told = true;
      unlisted(folder);
    };
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
      tell(last_error());
      continue;
    }
    if (!entered.emplace(info.st_dev, info.st_ino).second) continue;
    // Listing takes reading the folder; reaching its entries, searching it.
    if (unlisted && ::faccessat(AT_FDCWD, folder.c_str(), R_OK | X_OK, AT_EACCESS) != 0) {
      tell(last_error());
      continue;
    }
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
      tell(ec);
      continue;
    }
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec || stop.stop_requested()) break;
      const fs::directory_entry& entry = *it;
      // The entry itself, not what a link names.
      std::error_code type_ec;
      const fs::file_type type = entry.symlink_status(type_ec).type();
      if (type_ec) {
        tell(type_ec);
        continue;
      }
      if (type == fs::file_type::directory) {
        if (enter(entry.path())) pending.push_back(entry.path());
      } else if (type == fs::file_type::regular) {
        visit(entry.path());
      } else if (type == fs::file_type::symlink && passed_link) {
        passed_link(entry.path());
      }
    }
    // A failed step of the listing ends it.
    if (ec) tell(ec);
  }
}

void walk_files(const fs::path& root, const IgnorePatterns& patterns, bool skip_git, const FileVisit& visit,
                std::stop_token stop, const FileVisit& unlisted) {
  if (is_ignored_path(root.native(), patterns)) return;
  walk_tree(
      root,
      [&](const fs::path& folder) {
        if (skip_git && folder.filename() == ".git") return false;
        return !is_ignored_path(folder.native(), patterns);
      },
      [&](const fs::path& file) {
        if (!is_ignored_path(file.native(), patterns)) visit(file);
      },
      stop, {}, unlisted);
}

std::optional<fs::path> real_folder_below(const fs::path& root, std::string_view relative) {
  fs::path folder = root;
  for (const fs::path& part : fs::path(std::string(relative))) {
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    folder /= part;
    std::error_code ec;
    if (fs::symlink_status(folder, ec).type() != fs::file_type::directory || ec) return std::nullopt;
  }
  return folder;
}

std::vector<fs::path> collect_files(const fs::path& root, std::span<const std::string_view> extensions,
                                    const IgnorePatterns& patterns, bool skip_git, std::stop_token stop,
                                    const FileVisit& unlisted) {
  std::vector<fs::path> out;
  walk_files(root, patterns, skip_git, [&](const fs::path& file) {
    const std::string name = file.filename().string();
    for (std::string_view wanted : extensions) {
      if (extension_is(name, wanted)) {
        out.push_back(file);
        return;
      }
    }
  }, stop, unlisted);
  return out;
}

}  // namespace qmk
