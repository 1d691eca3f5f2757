#include "scanner/define_files.h"

#include <system_error>
#include <vector>

#include "scanner/ignore.h"
#include "utils/file_text.h"

namespace qmk {
namespace {

bool has_listed_extension(const std::filesystem::path& path, std::span<const std::string> extensions) {
  const std::string name = path.filename().string();
  const auto dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return false;
  const std::string_view ext = std::string_view(name).substr(dot + 1);
  for (const auto& wanted : extensions) {
    if (ext == wanted) return true;
  }
  return false;
}

}  // namespace

void scan_define_files(const std::filesystem::path& folder, std::span<const std::string> extensions,
                       const IgnorePatterns& patterns, DefinesTable& table) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status folder_status = fs::status(folder, ec);
  if (ec || !fs::exists(folder_status) || is_ignored_path(folder.native(), patterns)) return;

  std::vector<fs::path> stack{folder};
  while (!stack.empty()) {
    const fs::path current = std::move(stack.back());
    stack.pop_back();
    fs::directory_iterator it(current, ec);
    if (ec) continue;
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
      if (ec) break;
      const fs::directory_entry& entry = *it;
      std::error_code kind_ec;
      const bool link = entry.is_symlink(kind_ec);
      const bool folder_entry = !kind_ec && !link && entry.is_directory(kind_ec) && !kind_ec;
      if (folder_entry) {
        if (!is_ignored_path(entry.path().native(), patterns)) stack.push_back(entry.path());
        continue;
      }
      if (!has_listed_extension(entry.path(), extensions) || is_ignored_path(entry.path().native(), patterns)) continue;
      if (const auto text = read_utf8_file(entry.path())) parse_defines(*text, table);
    }
  }
}

DefinesTable load_defines_task(std::span<const std::string> roots, const IgnorePatterns& patterns) {
  static const std::string kLua[] = {"lua"};
  DefinesTable table;
  for (const auto& root : roots) {
    scan_define_files(std::filesystem::path(root) / "common" / "defines", kLua, patterns, table);
  }
  return table;
}

}  // namespace qmk
