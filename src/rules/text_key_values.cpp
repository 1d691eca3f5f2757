#include "rules/text_key_values.h"

#include <algorithm>
#include <array>

#include "utils/ascii_case.h"

namespace qmk {
namespace {

constexpr std::array<std::string_view, 4> kChecked = {"title", "name", "desc", "text"};
constexpr std::array<std::string_view, 3> kCheckedInObjects = {"title", "desc", "text"};
// The game writes sentences and keys it never defines in these, so they are
// renamed with a key but not reported: tooltips, a localised tooltip's key,
// the text of an autonomy change and a company's name.
constexpr std::array<std::string_view, 7> kUnchecked = {
    "custom_effect_tooltip", "tooltip",      "localization_key", "custom_modifier_tooltip",
    "event_option_tooltip",  "localization", "set_mio_name_key"};
// Texts the game reads by key that the missing-key check leaves alone too:
// a decision's cost text, a state's, party's, faction's and character's new
// name, a bookmark country's history, a ribbon's description and quote, an
// alert's, a war's and a raid target's name, a doctrine's name, a unit name
// template, an operation's name suffix, a peace message, a trait's tooltips,
// a relation override's description and a special project building's.
constexpr std::array<std::string_view, 24> kUncheckedTexts = {
    "custom_cost_text", "set_state_name", "long_name", "set_faction_name", "create_faction", "set_character_name",
    "history", "description", "quote_text", "alert_text", "war_name", "target_loc_key", "doctrine_name",
    "air_wing_names_template", "fleet_names_template", "offensive_operation_suffix", "defensive_operation_suffix",
    "naval_operation_suffix", "message", "custom_gain_xp_trigger_tooltip", "override_effect_tooltip",
    "custom_prerequisite_tooltip", "usage_desc", "building_description"};
// An interface element's button text and tooltips, and the texts of a
// scripted interface that show a key or a text command.
constexpr std::array<std::string_view, 7> kUncheckedInObjects = {
    "buttontext", "pdx_tooltip", "pdx_tooltip_delayed", "pdx_disabled_tooltip", "pdx_disabled_tooltip_delayed",
    "context_aware_text", "context_aware_tooltip"};

bool one_of(std::string_view key, std::span<const std::string_view> keys) {
  return std::any_of(keys.begin(), keys.end(), [&](std::string_view k) { return equals_ignore_ascii_case(key, k); });
}

// Whether the components of `path` start with `first`/`second` (any case).
bool starts_in(std::string_view path, std::string_view first, std::string_view second) {
  while (path.starts_with('/')) path.remove_prefix(1);
  const std::size_t slash = path.find('/');
  if (slash == std::string_view::npos || !equals_ignore_ascii_case(path.substr(0, slash), first)) return false;
  path.remove_prefix(slash + 1);
  const std::size_t next = path.find('/');
  return next != std::string_view::npos && equals_ignore_ascii_case(path.substr(0, next), second);
}

bool ends_with_ignore_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && equals_ignore_ascii_case(text.substr(text.size() - suffix.size()), suffix);
}

}  // namespace

TextKeyFile text_key_file_at(std::string_view relative_path) {
  return TextKeyFile{starts_in(relative_path, "common", "scripted_localisation"),
                     ends_with_ignore_case(relative_path, ".gfx") || ends_with_ignore_case(relative_path, ".gui") ||
                         ends_with_ignore_case(relative_path, ".asset")};
}

TextKeyFile text_key_file(const DocumentIdentity& document) {
  return TextKeyFile{document.in_folder("common/scripted_localisation", true),
                     text_key_file_at(document.path).names_objects};
}

TextKeyValue text_key_value(std::string_view key, TextKeyFile file) {
  if (one_of(key, kUnchecked) || one_of(key, kUncheckedTexts)) return TextKeyValue::Unchecked;
  if (file.names_objects && one_of(key, kUncheckedInObjects)) return TextKeyValue::Unchecked;
  // A scripted localisation names itself with "name" and chooses its texts by "localization_key".
  if (file.scripted_localisation) return TextKeyValue::None;
  return one_of(key, checked_text_key_keys(file)) ? TextKeyValue::Checked : TextKeyValue::None;
}

std::span<const std::string_view> checked_text_key_keys(TextKeyFile file) {
  if (file.scripted_localisation) return {};
  if (file.names_objects) return kCheckedInObjects;
  return kChecked;
}

}  // namespace qmk
