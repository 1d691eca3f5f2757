#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "rules/rule.h"

namespace qmk {

// The texture path of a styling fix: backslashes turned into "/", runs of
// "/" collapsed into one.
std::string texture_path_suggestion(std::string_view path);

// Looks texture paths up below base folders. A path is only looked up inside
// a base: an absolute one, or one whose ".." climbs out, is never probed.
// Names that differ only in letter case match, as on Windows; each folder
// listed for that is listed once per prober.
class TextureProber {
 public:
  // The path's parts below a base, "." dropped and ".." resolved; none when it
  // is absolute or climbs out.
  static std::optional<std::vector<std::string>> contained_parts(std::string_view path);

  // True when the base holds an entry (file or folder) at `parts`.
  bool exists_under(const std::filesystem::path& base, const std::vector<std::string>& parts);

 private:
  // Entry name of `folder` whose lower-cased form is `lower`.
  std::optional<std::string> entry_ignoring_case(const std::filesystem::path& folder, const std::string& lower);

  absl::flat_hash_map<std::string, absl::flat_hash_map<std::string, std::string>> folders_;
};

// The texture-path pass of .gfx and .gui files: suggests single forward
// slashes (styling) and reports texturefile paths that name no file under the
// game folder, the scan roots or the document's folder.
void texture_path_rule(std::string_view document_path, const NodeList& items, const RuleContext& context,
                       std::vector<Diagnostic>& diagnostics);

}  // namespace qmk
