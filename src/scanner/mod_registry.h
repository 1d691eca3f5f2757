#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "scanner/scan_messages.h"

namespace qmk {

// The names in the first `dependencies = { ... }` block of a mod descriptor,
// in order, duplicates kept: the texts between pairs of double quotes.
std::vector<std::string> parse_descriptor_dependencies(std::string_view text);

// The `replace_path` values of a mod descriptor, in file order, quotes
// stripped and backslashes turned into "/".
std::vector<std::string> parse_descriptor_replace_paths(std::string_view text);

// The mod folders of `names`, in their order, as the `.mod` descriptors
// directly in `registry` declare them; a name no descriptor declares, or
// whose folder does not exist, is left out. A name listed twice gives its
// folder twice. A `.mod` descriptor that cannot be read (or is a link) is
// passed over with a warning.
std::vector<std::filesystem::path> resolve_dependency_mods(const std::filesystem::path& registry,
                                                           std::span<const std::string> names,
                                                           ScanMessageSink& messages);

// The `name` its descriptor.mod gives the mod folder; none when it has no
// readable descriptor or the descriptor names none.
std::optional<std::string> mod_folder_name(const std::filesystem::path& folder);

// Whether `folder` is a mod folder: it holds a descriptor.mod or one of the
// folders a mod is made of (common, events, gfx, history, interface,
// localisation, map, music, portraits, sound).
bool is_mod_folder(const std::filesystem::path& folder);

// The first of `keep_out` (file keys) that lies strictly below `folder`
// (links resolved): a dependency root there would scan it a second time,
// with everything around it.
std::optional<std::string> folder_above(const std::filesystem::path& folder, std::span<const std::string> keep_out);

// The launcher's mod folder under a user profile folder (Windows) or under a
// home folder (elsewhere); none when neither is given.
std::optional<std::filesystem::path> mod_registry_dir_under(std::optional<std::string_view> user_profile,
                                                            std::optional<std::string_view> home);

// mod_registry_dir_under from USERPROFILE and HOME, when that folder exists.
std::optional<std::filesystem::path> default_mod_registry_dir();

}  // namespace qmk
