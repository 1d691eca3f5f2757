#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qmk::test {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::filesystem::path& root() const { return root_; }
  // The root's file key: canonical, "/" separators.
  const std::string& key() const { return key_; }
  std::filesystem::path path(std::string_view relative) const { return root_ / std::string(relative); }

  // Writes `bytes` to `relative`, creating the folders on the way.
  std::filesystem::path write(std::string_view relative, std::string_view bytes) const;
  std::filesystem::path make_dir(std::string_view relative) const;

 private:
  std::filesystem::path root_;
  std::string key_;
};

}  // namespace qmk::test
