/*
 * Turns mod descriptors into names, folders and path lists, and finds the folders of the mods that
 * another mod depends on. Dependency names come from a brace and quote scan over the whole text,
 * while the other values are read line by line. When there are names to look up,
 * resolve_dependency_mods reads the registry's descriptors afresh, so nothing is cached between
 * calls. The inner helpers return views into the descriptor's text, and whatever must outlive the
 * file's bytes is copied into strings.
 */
#include "scanner/mod_registry.h"

#include <algorithm>
#include <cstdlib>
#include <system_error>

#include <fmt/format.h>

#include "scanner/file_walk.h"
#include "utils/ascii_case.h"
#include "utils/file_text.h"
#include "utils/paths.h"
#include "utils/text_lines.h"
#include "utils/unicode.h"
#include "utils/utf8.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kDependencies = "dependencies";

// The folders a mod folder without a descriptor is recognised by.
constexpr const char* kModFolders[] = {"common", "events", "gfx", "history", "interface", "localisation", "map",
                                       "music", "portraits", "sound"};

// The conversion is lossy, so a path that is not valid UTF-8 can still stand in a message or be
// compared as a key.
std::string path_text(const fs::path& path) { return to_forward_slashes(utf8_lossy(path.native())); }

// The range runs from tab through line feed to carriage return, so "dependencies", its "=" and its
// "{" may stand on different lines.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Gives text.size() when only white space is left, so callers test the position before they index
// with it.
std::size_t skip_spaces(std::string_view text, std::size_t at) {
  while (at < text.size() && is_space(text[at])) ++at;
  return at;
}

// Position just after the "{" of a `dependencies = {` found at or after `from`.
std::optional<std::size_t> find_dependencies_block(std::string_view text) {
  for (std::size_t from = 0; from + kDependencies.size() <= text.size();) {
    std::size_t hit = std::string_view::npos;
    for (std::size_t i = from; i + kDependencies.size() <= text.size(); ++i) {
      if (equals_ignore_ascii_case(text.substr(i, kDependencies.size()), kDependencies)) {
        hit = i;
        break;
      }
    }
    if (hit == std::string_view::npos) return std::nullopt;
    // Moved on before the two tests below, so a failed hit resumes behind this word. In
    // "dependencies dependencies={" the first hit at 0 sets 12 and meets a "d" at 13; the second
    // hit at 13 sets 25, finds "=" there and "{" at 26, and 27 is returned.
    from = hit + kDependencies.size();
    std::size_t at = skip_spaces(text, from);
    if (at >= text.size() || text[at] != '=') continue;
    at = skip_spaces(text, at + 1);
    if (at >= text.size() || text[at] != '{') continue;
    return at + 1;
  }
  return std::nullopt;
}

// Trimmed, every leading and trailing double quote removed, trimmed again.
std::string_view unquoted_value(std::string_view value) {
  value = trim_white_space(value);
  while (!value.empty() && value.front() == '"') value.remove_prefix(1);
  while (!value.empty() && value.back() == '"') value.remove_suffix(1);
  return trim_white_space(value);
}

// The value of a `key = value` line whose trimmed key equals `key` in any
// ASCII case; none for other lines and empty values.
std::optional<std::string_view> keyed_value(std::string_view line, std::string_view key) {
  // The first "=" splits the line, so the value may hold more of them: `path="a=b"` gives a=b.
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return std::nullopt;
  if (!equals_ignore_ascii_case(trim_white_space(line.substr(0, eq)), key)) return std::nullopt;
  const std::string_view value = unquoted_value(line.substr(eq + 1));
  if (value.empty()) return std::nullopt;
  return value;
}

// The lines of a descriptor after its byte-order mark, ended as the script
// parser ends them: by "\r\n", "\n" or a lone "\r".
std::vector<std::string_view> descriptor_lines(std::string_view text) {
  // The lines are views into `text`, which must outlive them.
  std::vector<std::string_view> lines;
  ProtocolLineReader reader(skip_bom(text));
  for (std::string_view line; reader.next(line);) lines.push_back(line);
  return lines;
}

struct RegisteredMod {
  std::string name;
  fs::path path;
};

// Stricter than keyed_value: the key must be lower case and be followed by exactly " = " or "=",
// so `Name=X` is passed over. A line with an empty value does not end the search; a later one may
// still give the name.
std::optional<std::string_view> descriptor_name(std::string_view text) {
  for (std::string_view line : descriptor_lines(text)) {
    line = trim_white_space(line);
    std::string_view rest;
    if (line.starts_with("name = ")) {
      rest = line.substr(7);
    } else if (line.starts_with("name=")) {
      rest = line.substr(5);
    } else {
      continue;
    }
    const std::string_view value = unquoted_value(rest);
    if (!value.empty()) return value;
  }
  return std::nullopt;
}

// The whole key is compared, so a `replace_path` line is not taken for a `path` line.
std::optional<std::string_view> descriptor_path(std::string_view text) {
  for (std::string_view line : descriptor_lines(text)) {
    if (auto value = keyed_value(trim_white_space(line), "path")) return value;
  }
  return std::nullopt;
}

// An absolute path as written; "mod/X" as the folder X inside the registry
// (the registry is that "mod" folder); any other relative path below it.
fs::path resolve_descriptor_path(const fs::path& registry, std::string_view value) {
  if (is_absolute_path(value)) return fs::path(std::string(value));
  // For "mod/X" the fourth character is the slash and X remains. In "models/a" it is an "e", so
  // the value stays whole, as does a bare "mod/", which has only four characters.
  if (value.size() > 4 && value.starts_with("mod") && (value[3] == '/' || value[3] == '\\'))
    return registry / std::string(value.substr(4));
  return registry / std::string(value);
}

std::optional<RegisteredMod> read_registered_mod(const fs::path& registry, const fs::path& file,
                                                ScanMessageSink& messages) {
  FileBytes read = read_regular_file(file);
  // Bytes that were read but are not UTF-8 get their own reason here, since the warning below
  // prints read.message in both cases.
  if (read.bytes && !is_valid_utf8(*read.bytes)) read.message = "the file is not valid UTF-8";
  if (!read.bytes || !is_valid_utf8(*read.bytes)) {
    messages.log(MessageType::Warning,
                 fmt::format("Failed to read mod descriptor {}: {}", path_text(file), read.message));
    return std::nullopt;
  }
  const std::string_view text = skip_bom(*read.bytes);
  const auto name = descriptor_name(text);
  // A readable descriptor without a name or a path is dropped without a warning.
  if (!name) return std::nullopt;
  const auto path = descriptor_path(text);
  if (!path) return std::nullopt;
  // The name is copied because its view points into `read`, which ends with this call.
  return RegisteredMod{std::string(*name), resolve_descriptor_path(registry, *path)};
}

// The registry's descriptors in file-name order, so the first of two that
// declare one name does not depend on the file system's listing order. The
// listing follows the walk's rule: a link is not followed.
std::vector<RegisteredMod> registered_mods(const fs::path& registry, ScanMessageSink& messages) {
  std::error_code ec;
  fs::directory_iterator it(registry, ec);
  // A registry that cannot be listed counts as one without mods. An error later in the listing
  // ends it but keeps the files found so far.
  if (ec) return {};
  std::vector<std::pair<fs::path, bool>> files;  // path, regular file
  for (const fs::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path& path = it->path();
    std::error_code kind_ec;
    // symlink_status looks at the link itself, so a linked descriptor is not "regular" even when
    // its target is. It stays in the list so that its warning comes out in sorted order too.
    const fs::file_type type = it->symlink_status(kind_ec).type();
    if (kind_ec || type == fs::file_type::directory) continue;
    if (file_extension(path.filename().native()) != "mod") continue;
    files.emplace_back(path, type == fs::file_type::regular);
  }
  // The files share one parent folder, so comparing whole paths orders them by file name.
  std::sort(files.begin(), files.end());
  std::vector<RegisteredMod> mods;
  for (const auto& [file, regular] : files) {
    if (!regular) {
      messages.log(MessageType::Warning,
                   fmt::format("Failed to read mod descriptor {}: not a regular file", path_text(file)));
      continue;
    }
    if (auto mod = read_registered_mod(registry, file, messages)) mods.push_back(std::move(*mod));
  }
  return mods;
}

// The view points into the environment's own storage, so it has to be used before the variable is
// changed.
std::optional<std::string_view> env_value(const char* name) {
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

std::optional<std::string> mod_folder_name(const fs::path& folder) {
  const FileBytes read = read_regular_file(folder / "descriptor.mod");
  if (!read.bytes || !is_valid_utf8(*read.bytes)) return std::nullopt;
  const auto name = descriptor_name(skip_bom(*read.bytes));
  if (!name) return std::nullopt;
  return std::string(*name);
}

std::vector<std::string> parse_descriptor_dependencies(std::string_view text) {
  const auto open = find_dependencies_block(text);
  if (!open || *open >= text.size()) return {};
  // The opening brace is already behind us, so depth starts at 1 and the block ends where it falls
  // to 0; nested braces are stepped over.
  int depth = 1;
  std::size_t close = *open;
  for (; close < text.size(); ++close) {
    if (text[close] == '{') {
      ++depth;
    } else if (text[close] == '}' && --depth == 0) {
      break;
    }
  }
  // A block that is never closed gives no names at all, not a partial list.
  if (close >= text.size()) return {};
  const std::string_view block = text.substr(*open, close - *open);
  std::vector<std::string> names;
  std::size_t piece = 0;
  // Splitting at each quote leaves the quoted texts in the odd pieces: `"A" "B"` gives an empty
  // piece 0, A as piece 1, a space as piece 2 and B as piece 3.
  for (std::size_t start = 0;; ++piece) {
    const std::size_t quote = block.find('"', start);
    const std::string_view part = block.substr(start, quote == std::string_view::npos ? block.npos : quote - start);
    if (piece % 2 == 1) {
      const std::string_view name = trim_white_space(part);
      if (!name.empty()) names.emplace_back(name);
    }
    if (quote == std::string_view::npos) break;
    start = quote + 1;
  }
  return names;
}

std::vector<std::string> parse_descriptor_replace_paths(std::string_view text) {
  std::vector<std::string> paths;
  for (std::string_view line : descriptor_lines(text)) {
    line = trim_white_space(line);
    if (line.empty() || line.front() == '#') continue;
    // Each matching line adds its value, so repeated paths are kept.
    if (auto value = keyed_value(line, "replace_path")) paths.push_back(to_forward_slashes(*value));
  }
  return paths;
}

std::vector<fs::path> resolve_dependency_mods(const fs::path& registry, std::span<const std::string> names,
                                              ScanMessageSink& messages) {
  // Without names the registry is not listed, so its unreadable descriptors cause no warnings.
  if (names.empty()) return {};
  const std::vector<RegisteredMod> mods = registered_mods(registry, messages);
  std::vector<fs::path> folders;
  for (const std::string& name : names) {
    // Names are compared exactly, case included, and the first descriptor in file-name order wins.
    // If that mod's folder is missing, a second descriptor of the same name is not tried.
    const auto mod = std::find_if(mods.begin(), mods.end(), [&](const RegisteredMod& m) { return m.name == name; });
    if (mod == mods.end()) continue;
    std::error_code ec;
    if (fs::exists(mod->path, ec)) folders.push_back(mod->path);
  }
  return folders;
}

bool is_mod_folder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return false;
  // The descriptor alone is enough, whatever it contains; the folder names are tried only without
  // it.
  if (fs::is_regular_file(folder / "descriptor.mod", ec)) return true;
  for (const char* part : kModFolders)
    if (fs::is_directory(folder / part, ec)) return true;
  return false;
}

std::optional<std::string> folder_above(const fs::path& folder, std::span<const std::string> keep_out) {
  std::error_code ec;
  // Links are resolved so that the comparison sees the real place; a folder that cannot be
  // resolved is compared as given. The entries of `keep_out` are not resolved here.
  fs::path real = fs::canonical(folder, ec);
  if (ec) real = folder;
  const std::string key = path_text(real);
  for (const std::string& other : keep_out)
    if (!other.empty() && key != other && key_is_under(key, other)) return other;
  return std::nullopt;
}

std::optional<fs::path> mod_registry_dir_under(std::optional<std::string_view> user_profile,
                                               std::optional<std::string_view> home) {
  // The profile folder wins when both are given. The path is only put together, not looked up on
  // disk.
  if (user_profile) return fs::path(std::string(*user_profile)) / "Documents/Paradox Interactive/Hearts of Iron IV/mod";
  if (home) return fs::path(std::string(*home)) / ".local/share/Paradox Interactive/Hearts of Iron IV/mod";
  return std::nullopt;
}

// Checks a single candidate: once USERPROFILE is set, HOME plays no part, even if the profile has
// no such folder.
std::optional<fs::path> default_mod_registry_dir() {
  auto dir = mod_registry_dir_under(env_value("USERPROFILE"), env_value("HOME"));
  if (!dir) return std::nullopt;
  std::error_code ec;
  if (!fs::is_directory(*dir, ec)) return std::nullopt;
  return dir;
}

}  // namespace qmk
