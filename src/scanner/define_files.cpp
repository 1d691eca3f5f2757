#include "scanner/define_files.h"

#include <algorithm>
#include <string>
#include <system_error>

#include "scanner/file_walk.h"
#include "utils/file_text.h"

namespace qmk {

void scan_define_files(const std::filesystem::path& folder, std::span<const std::string> extensions,
                       const IgnorePatterns& patterns, DefinesTable& table) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::exists(fs::status(folder, ec)) || ec) return;
  walk_files(folder, patterns, false, [&](const fs::path& file) {
    const std::string name = file.filename().string();
    const std::string_view ext = file_extension(name);
    if (ext.empty() || std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) return;
    if (const auto text = read_utf8_file(file)) parse_defines(*text, table);
  });
}

DefinesTable load_defines_task(std::span<const std::string> roots, const IgnorePatterns& patterns) {
  static const std::string kLua[] = {"lua"};
  DefinesTable table;
  for (const auto& root : roots) {
    // Read only where it lies inside the root: a linked folder is not followed.
    if (const auto folder = real_folder_below(std::filesystem::path(root), "common/defines"))
      scan_define_files(*folder, kLua, patterns, table);
  }
  return table;
}

}  // namespace qmk
