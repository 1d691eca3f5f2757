/*
 * Converts a path through the platform's own form: u8string on Windows, the native bytes
 * elsewhere.
 */
#include "extract/path_text.h"

#include "utils/utf8.h"

namespace qmk {

std::string path_text(const std::filesystem::path& path) {
#ifdef _WIN32
  const std::u8string text = path.u8string();
  return utf8_lossy(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
#else
  return utf8_lossy(path.native());
#endif
}

}  // namespace qmk
