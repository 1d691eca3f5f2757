#include "features/symbols/symbol_locations.h"

#include <filesystem>

#include "utils/file_text.h"
#include "utils/paths.h"
#include "utils/uri.h"

namespace qmk {

std::optional<std::string> symbol_location_uri(std::string_view path) {
  if (auto uri = path_to_uri(path)) return uri;
  const std::optional<std::string> absolute = full_path(path);
  std::string fallback = "file://" + to_forward_slashes(absolute ? std::string_view(*absolute) : path);
  if (!parse_uri(fallback)) return std::nullopt;
  return fallback;
}

LineIndex read_line_index(std::string_view path) {
  const std::optional<std::string> text = read_utf8_file(std::filesystem::path(path));
  if (!text) return LineIndex(std::string_view());
  std::string_view body = *text;
  if (body.starts_with("\xEF\xBB\xBF")) body.remove_prefix(3);
  return LineIndex(body);
}

const LineIndex& cached_line_index(LineIndexCache& cache, std::string_view path) {
  if (auto it = cache.find(path); it != cache.end()) return it->second;
  return cache.try_emplace(std::string(path), read_line_index(path)).first->second;
}

}  // namespace qmk
