#include "scanner/scan_file_order.h"

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "scanner/loc_loader.h"
#include "scanner/scan_kinds.h"

namespace qmk::scan_file_order {
namespace {

// The first entry of `folders` that holds `key` (or is `key` itself); the
// list's size when none does.
std::size_t folder_rank(std::span<const std::string_view> folders, std::string_view key) {
  for (std::size_t i = 0; i < folders.size(); ++i) {
    const std::string_view folder = folders[i];
    if (key == folder || (key.size() > folder.size() && key.starts_with(folder) && key[folder.size()] == '/'))
      return i;
  }
  return folders.size();
}

// Folder by folder, each in key order.
template <const auto& Folders>
bool folders_then_keys(std::string_view a, std::string_view b) {
  const std::size_t ra = folder_rank(Folders, a);
  const std::size_t rb = folder_rank(Folders, b);
  return ra != rb ? ra < rb : a < b;
}

constexpr std::array<std::string_view, 2> kFocusFolders{"common/national_focus", "common/continuous_focus"};
constexpr std::array<std::string_view, 2> kModifierFolders{"common/modifiers", "common/dynamic_modifiers"};
constexpr std::array<std::string_view, 4> kTraitFolders{"common/unit_leader", "common/country_leader", "common/traits",
                                                        "common/scientist_traits"};
constexpr std::array<std::string_view, 2> kCharacterFolders{"common/characters", "history/general"};
constexpr std::array<std::string_view, 3> kSoundFolders{"sound", "dlc", "integrated_dlc"};
constexpr std::array<std::string_view, 3> kCountryFolders{"common/country_tags", "common/countries",
                                                          "history/countries"};
constexpr std::array<std::string_view, 2> kAchievementFiles{"common/achievements.txt", "common/achievements"};
constexpr auto kTemplateFolders = [] {
  std::array<std::string_view, 1 + kCreatedTemplateFolders.size()> out{"history/units"};
  for (std::size_t i = 0; i < kCreatedTemplateFolders.size(); ++i) out[i + 1] = kCreatedTemplateFolders[i];
  return out;
}();

}  // namespace

const LayerOrder focuses{&folders_then_keys<kFocusFolders>};
const LayerOrder modifiers{&folders_then_keys<kModifierFolders>};
const LayerOrder traits{&folders_then_keys<kTraitFolders>};
const LayerOrder characters{&folders_then_keys<kCharacterFolders>};
const LayerOrder sounds{&folders_then_keys<kSoundFolders>};
const LayerOrder division_templates{&folders_then_keys<kTemplateFolders>};
const LayerOrder country_tags{&folders_then_keys<kCountryFolders>, true};
const LayerOrder achievements{&folders_then_keys<kAchievementFiles>, true};
const LayerOrder event_namespaces{nullptr, true};
const LayerOrder localisation{&loc_file_order};

}  // namespace qmk::scan_file_order
