#include "utils/markdown_link.h"

#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "utils/paths.h"

namespace qmk {

std::string file_link_url(std::string_view path) {
  std::error_code ec;
  const auto canonical = std::filesystem::canonical(std::filesystem::path(path), ec);
  return "file://" + to_forward_slashes(ec ? std::string(path) : canonical.string());
}

std::string markdown_file_link(std::string_view path) { return fmt::format("[{}]({})", path, file_link_url(path)); }

}  // namespace qmk
