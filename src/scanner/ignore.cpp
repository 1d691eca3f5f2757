/*
 * Decides from the path text alone whether a file is skipped. The built-in test runs first and
 * needs no patterns; the given patterns are searched only when it says no. Fixed names must match
 * the file name exactly, letter case included, while the extension and folder tests ignore ASCII
 * case.
 */
#include "scanner/ignore.h"

#include <array>

namespace qmk {
namespace {

constexpr std::array<std::string_view, 8> kIgnoredFileNames = {
    "fake.txt",         "fake2.txt",          "fakegfx.txt",
    "fakegfx2.txt",     "licenses.txt",       "console_history.txt",
    "unit_nudger_markers.txt", "buildings_nudger_markers.txt",
};

std::string_view file_name_of(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool has_txt_extension(std::string_view name) {
  const auto dot = name.rfind('.');
  // A leading dot starts a name rather than an extension, so a file called just ".txt" does not
  // count.
  if (dot == std::string_view::npos || dot == 0) return false;
  const auto ext = name.substr(dot + 1);
  if (ext.size() != 3) return false;
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return lower(ext[0]) == 't' && lower(ext[1]) == 'x' && lower(ext[2]) == 't';
}

bool under_gfx_fonts(std::string_view path) {
  // The leading slash makes gfx a whole folder name: "mod\GFX\Fonts\a.txt" matches, while
  // "mygfx/fonts/a.txt" and a path that begins with "gfx/fonts/" do not.
  constexpr std::string_view needle = "/gfx/fonts/";
  if (path.size() < needle.size()) return false;
  for (std::size_t i = 0; i + needle.size() <= path.size(); ++i) {
    bool match = true;
    for (std::size_t j = 0; j < needle.size(); ++j) {
      char c = path[i + j];
      if (c == '\\') c = '/';
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      if (c != needle[j]) {
        match = false;
        break;
      }
    }
    if (match) return true;
  }
  return false;
}

}  // namespace

bool is_builtin_ignored(std::string_view path) {
  const auto name = file_name_of(path);
  for (auto ignored : kIgnoredFileNames) {
    if (name == ignored) return true;
  }
  return has_txt_extension(name) && under_gfx_fonts(path);
}

bool is_ignored_path(std::string_view path, const IgnorePatterns& patterns) {
  if (is_builtin_ignored(path)) return true;
  if (!patterns) return false;
  const re2::StringPiece text(path.data(), path.size());
  for (const auto& pattern : *patterns) {
    // A null entry in the list is skipped.
    if (pattern && re2::RE2::PartialMatch(text, *pattern)) return true;
  }
  return false;
}

}  // namespace qmk
