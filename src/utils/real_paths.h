#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

namespace qmk {

// The path with "/" separators and every link resolved as far as the path
// exists; none when it cannot be resolved.
std::optional<std::string> real_path(const std::filesystem::path& path);

// Real paths of many files in few folders: each folder is resolved once, a
// file itself only when it is a link.
class RealPathCache {
 public:
  std::optional<std::string> resolve(const std::filesystem::path& file);

 private:
  std::unordered_map<std::string, std::optional<std::string>> folders_;
};

}  // namespace qmk
