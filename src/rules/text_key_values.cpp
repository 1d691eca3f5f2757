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
  if (one_of(key, kUnchecked)) return TextKeyValue::Unchecked;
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
