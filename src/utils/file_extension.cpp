/*
 * Finds a file name's extension and matches it in any letter case.
 */
#include "utils/file_extension.h"

#include "utils/ascii_case.h"

namespace qmk {

std::string_view file_extension(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // ".yml" and "notes" have no extension; "a.b.yml" gives "yml".
  if (dot == std::string_view::npos || dot == 0) return {};
  return name.substr(dot + 1);
}

bool extension_is(std::string_view name, std::string_view extension) {
  const std::string_view ext = file_extension(name);
  return !ext.empty() && equals_ignore_ascii_case(ext, extension);
}

bool is_localisation_path(std::string_view path) {
  const std::size_t separator = path.find_last_of("/\\");
  // Without the cut, "mods/.yml" would match, as its dot would no longer lead the name.
  return extension_is(separator == std::string_view::npos ? path : path.substr(separator + 1), "yml");
}

}  // namespace qmk
