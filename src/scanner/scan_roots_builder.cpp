/*
 * Turns the scan settings into the ordered list of folders to scan. build_scan_roots puts the game
 * first, then the dependency mods the workspace descriptor names, then the explicitly configured
 * paths, and adds the workspace at the end. Each dependency candidate has to pass two tests before
 * its key is pushed: folder_above against the kept-out folders, and duplicate_root against the
 * list so far. Since the workspace joins the list last, its key is worked out up front for both
 * tests. A candidate that fails is reported to the message sink and skipped, and building goes on.
 */
#include "scanner/scan_roots_builder.h"

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include <fmt/format.h>

#include "index/scan_roots.h"
#include "scanner/mod_registry.h"
#include "utils/file_text.h"
#include "utils/paths.h"
#include "utils/text_lines.h"
#include "utils/utf8.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kNoGamePath = "Game path not configured — skipping auto-discovery of dependency mods";
constexpr std::string_view kNoRegistryNotice =
    "Quillmark: could not find the Paradox Interactive mod registry folder. Dependency mods from descriptor.mod "
    "won't be resolved. Set modRegistryPath in the initialization options to point to the correct location, or add "
    "paths manually via dependencyModPaths.";
constexpr std::string_view kNoRegistry =
    "Mod registry not found. Set modRegistryPath or add paths via dependencyModPaths in the initialization options.";
constexpr std::string_view kNoDescriptor = "No descriptor.mod found in workspace — skipping dependency resolution";
constexpr std::string_view kNoDependencies = "No dependencies found in workspace descriptor.mod";
constexpr std::string_view kWorkspaceIsGame =
    "Workspace root is the configured HOI4 game installation path — skipping duplicate workspace root to avoid "
    "double-scanning.";

std::string path_text(const fs::path& path) { return to_forward_slashes(utf8_lossy(path.native())); }

// A configured path; a relative one lies below the workspace root.
fs::path configured_path(std::string_view text, const std::optional<std::string>& workspace) {
  // With the workspace /w, "mods/a" becomes /w/mods/a. Without a workspace a relative path stays
  // relative, so the process's working directory decides what it names.
  if (is_absolute_path(text) || !workspace) return fs::path(std::string(text));
  return fs::path(*workspace) / std::string(text);
}

// Pushed roots, kept-out folders and duplicate candidates all get their key here; plain string
// comparison between them relies on that.
std::string root_key(const fs::path& path) { return canonical_root(path_text(path)); }

// Why a folder may not become a root, when it is one already: the workspace
// (the last root) or a root earlier in the list. Compared as file keys, so
// any spelling of a folder and links to it count as the folder.
std::optional<std::string_view> duplicate_root(const std::string& key, const ScanRootList& out,
                                               const std::optional<std::string>& workspace_key) {
  // The workspace has its own test below because it is not in the list yet while dependencies are
  // being added. Both reasons are string literals, so the returned view stays valid.
  for (const std::string& root : out.roots)
    if (root == key) return "already a scan root";
  if (workspace_key && *workspace_key == key) return "it is the workspace";
  return std::nullopt;
}

bool path_exists(const fs::path& path) {
  // The error_code overload does not throw on a failed lookup, such as a folder that may not be
  // entered; the path then counts as missing.
  std::error_code ec;
  return fs::exists(path, ec) && !ec;
}

std::optional<fs::path> canonical_path(const fs::path& path) {
  std::error_code ec;
  // Resolves links and needs the path to exist, so a missing folder gives nullopt instead of an
  // exception.
  fs::path out = fs::canonical(path, ec);
  if (ec) return std::nullopt;
  return out;
}

// The workspace descriptor's text, or why there is none (already reported).
std::optional<std::string> read_descriptor(const std::optional<std::string>& workspace, ScanMessageSink& messages) {
  if (!workspace) {
    messages.log(MessageType::Log, kNoDescriptor);
    return std::nullopt;
  }
  const fs::path file = fs::path(*workspace) / "descriptor.mod";
  std::error_code ec;
  // A descriptor that is absent or cannot be looked up gets a plain Log line, as a mod workspace
  // is not required; one that is there but unreadable gets a Warning further down.
  const fs::file_status status = fs::status(file, ec);
  if (ec || !fs::exists(status)) {
    messages.log(MessageType::Log, kNoDescriptor);
    return std::nullopt;
  }
  FileBytes read = read_regular_file(file);
  if (!read.bytes) {
    messages.log(MessageType::Warning, fmt::format("Failed to read descriptor.mod: {}", read.message));
    return std::nullopt;
  }
  if (!is_valid_utf8(*read.bytes)) {
    messages.log(MessageType::Warning, "Failed to read descriptor.mod: the file is not valid UTF-8");
    return std::nullopt;
  }
  // A member of a local is not moved implicitly on return; without the move the whole text would
  // be copied.
  return std::move(read.bytes);
}

// The workspace descriptor's replace_path folders, and its dependency mods
// through the registry. The descriptor is read with or without a registry;
// the registry notice is shown only when it names dependencies to resolve.
void add_dependency_roots(const ScanRootSettings& settings, std::span<const std::string> kept_out,
                          const std::optional<std::string>& workspace_key, ScanRootList& out,
                          ScanMessageSink& messages) {
  // The configured registry wins over the default folder. Its existence is not tested here.
  std::optional<fs::path> registry;
  if (settings.mod_registry_path) {
    registry = configured_path(*settings.mod_registry_path, settings.workspace_root);
  } else if (settings.default_mod_registry) {
    registry = fs::path(*settings.default_mod_registry);
  }
  if (registry) {
    messages.log(MessageType::Info, fmt::format("Using Paradox mod registry: {}",
                                                settings.mod_registry_path.value_or(path_text(*registry))));
  } else {
    messages.log(MessageType::Warning, kNoRegistry);
  }

  const std::optional<std::string> read = read_descriptor(settings.workspace_root, messages);
  if (!read) return;
  // A view into `read`, which must stay alive until both parsers below are done.
  const std::string_view text = skip_bom(*read);

  // Stored before the early returns below, so the replace_path folders are kept even when no
  // dependency is named or no registry is known.
  out.replace_paths = parse_descriptor_replace_paths(text);
  if (!out.replace_paths.empty())
    messages.log(MessageType::Info,
                 fmt::format("Workspace mod declares replace_path: {}", quoted_list_text(out.replace_paths)));

  const std::vector<std::string> names = parse_descriptor_dependencies(text);
  if (names.empty()) {
    messages.log(MessageType::Info, kNoDependencies);
    return;
  }
  if (!registry) {
    messages.show(MessageType::Warning, kNoRegistryNotice);
    return;
  }
  // Counts pushed roots only: with three names, two of them pushed and one found to be the
  // workspace, the closing line says "Resolved 2/3".
  std::size_t resolved = 0;
  for (const fs::path& folder : resolve_dependency_mods(*registry, names, messages)) {
    if (!is_mod_folder(folder)) {
      messages.log(MessageType::Warning,
                   fmt::format("Skipped dependency mod {}: not a mod folder", path_text(folder)));
      continue;
    }
    // With the workspace at /mods/mine, a dependency at /mods is refused here; its key differs
    // from the workspace's, so the duplicate test would let it through.
    if (auto inner = folder_above(folder, kept_out)) {
      messages.log(MessageType::Warning,
                   fmt::format("Skipped dependency mod {}: it contains {}", path_text(folder), *inner));
      continue;
    }
    // Roots pushed by earlier turns of this loop are compared too, so two names that lead to one
    // folder add it once.
    std::string key = root_key(folder);
    if (auto why = duplicate_root(key, out, workspace_key)) {
      messages.log(MessageType::Info, fmt::format("Skipped dependency mod {}: {}", path_text(folder), *why));
      continue;
    }
    out.roots.push_back(std::move(key));
    ++resolved;
    messages.log(MessageType::Info, fmt::format("Resolved dependency mod: {}", path_text(folder)));
  }
  messages.log(MessageType::Info, fmt::format("Resolved {}/{} dependency mods from workspace descriptor.mod",
                                              resolved, names.size()));
}

// Compares canonical paths, so a link to the game folder counts as the game. If either setting is
// absent or either path cannot be resolved the answer is false, and the workspace is added as
// usual.
bool workspace_is_game(const ScanRootSettings& settings) {
  if (!settings.game_path || !settings.workspace_root) return false;
  const auto workspace = canonical_path(fs::path(*settings.workspace_root));
  const auto game = canonical_path(configured_path(*settings.game_path, settings.workspace_root));
  return workspace && game && *workspace == *game;
}

void append_escaped(std::string& out, char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\0': out += "\\0"; return;
    default: break;
  }
  // Where char is signed, bytes from 0x80 up are negative and would pass the < 0x20 test; the cast
  // lets UTF-8 text through unescaped.
  const auto byte = static_cast<unsigned char>(c);
  if (byte < 0x20 || byte == 0x7f) {
    out += fmt::format("\\u{{{:x}}}", byte);
  } else {
    out += c;
  }
}

}  // namespace

// An empty list gives "[]". Separators go before every item but the first, so none trails.
std::string quoted_list_text(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += ", ";
    out += '"';
    for (char c : items[i]) append_escaped(out, c);
    out += '"';
  }
  out += ']';
  return out;
}

ScanRootList build_scan_roots(const ScanRootSettings& settings, ScanMessageSink& messages) {
  ScanRootList out;
  // A dependency folder above the workspace or the game would scan either a
  // second time, with everything around it.
  std::vector<std::string> kept_out;
  std::optional<std::string> workspace_key;
  if (settings.workspace_root) {
    workspace_key = root_key(fs::path(*settings.workspace_root));
    kept_out.push_back(*workspace_key);
  }
  if (settings.game_path) {
    // Goes into a still empty list, which is what makes first_is_game true of roots[0]. The folder
    // is not checked for existence.
    out.roots.push_back(root_key(configured_path(*settings.game_path, settings.workspace_root)));
    out.first_is_game = true;
    kept_out.push_back(out.roots.back());
    messages.log(MessageType::Info, fmt::format("Using HOI4 game path: {}", *settings.game_path));
    // Runs only with a game path: without one the descriptor is not read and replace_paths stays
    // empty.
    add_dependency_roots(settings, kept_out, workspace_key, out, messages);
  } else {
    messages.log(MessageType::Log, kNoGamePath);
  }

  for (const std::string& text : settings.dependency_mod_paths) {
    const fs::path path = configured_path(text, settings.workspace_root);
    // An explicit path only has to exist; unlike a descriptor dependency it is not put through
    // is_mod_folder.
    if (!path_exists(path)) {
      messages.log(MessageType::Warning, fmt::format("Explicit dependency mod path does not exist: {}", text));
      continue;
    }
    if (auto inner = folder_above(path, kept_out)) {
      messages.log(MessageType::Warning, fmt::format("Skipped explicit dependency mod path {}: it contains {}", text, *inner));
      continue;
    }
    std::string key = root_key(path);
    // Descriptor dependencies are already listed, so an explicit path that repeats one is skipped
    // and the earlier position stands.
    if (auto why = duplicate_root(key, out, workspace_key)) {
      messages.log(MessageType::Info, fmt::format("Skipped explicit dependency mod path {}: {}", text, *why));
      continue;
    }
    out.roots.push_back(std::move(key));
    messages.log(MessageType::Info, fmt::format("Using explicit dependency mod path: {}", text));
  }

  // True only with a game path set, so the folder is already roots[0] and the list then ends
  // without a separate workspace entry.
  if (workspace_is_game(settings)) {
    messages.log(MessageType::Info, kWorkspaceIsGame);
  } else if (settings.workspace_root) {
    out.roots.push_back(root_key(fs::path(*settings.workspace_root)));
  }
  return out;
}

}  // namespace qmk
