/*
 * Builds the item lists for everything but the triggers and effects of a scope. Some lists are
 * fixed words, others come from the names in the symbol index, and parameter items come from one
 * entity of the game data. Each call returns a new vector. For the lists chosen by block key, an
 * empty result is meaningful: compute_completions then goes on to the script context.
 */
#include "features/completion/item_lists.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

#include "data/focus_filters.h"
#include "data/keywords.h"

namespace qmk {
namespace {

using K = CompletionItemKind;

// Leaves the detail, documentation and sort text unset.
CompletionItem item(std::string_view label, K kind) { return CompletionItem{std::string(label), kind, {}, {}, {}}; }

CompletionItem item(std::string_view label, K kind, std::string_view detail) {
  return CompletionItem{std::string(label), kind, std::string(detail), {}, {}};
}

std::vector<CompletionItem> properties(std::initializer_list<std::string_view> labels) {
  std::vector<CompletionItem> out;
  out.reserve(labels.size());
  for (const auto label : labels) out.push_back(item(label, K::Property));
  return out;
}

// Items follow the order in which the map yields its keys; no sorting happens here.
template <class Map>
void append_keys(const Map& map, K kind, std::string_view detail, std::vector<CompletionItem>& out) {
  for (const auto& name : map.keys()) out.push_back(item(name.view(), kind, detail));
}

constexpr std::string_view kSpritePrefix = "GFX_FOCUS_FILTER_";
// The escaped bytes are the UTF-8 form of a middle dot, with a space on each side.
constexpr std::string_view kSeparator = " \xC2\xB7 ";

}  // namespace

std::vector<CompletionItem> localisation_bracket_items(const SymbolIndex& index) {
  std::vector<CompletionItem> out;
  // Room is reserved for the two fixed lists only; the event targets may make the vector grow.
  out.reserve(SCOPE_KEYWORDS.size() + LOC_SCRIPTED_FUNCTIONS.size());
  for (const auto word : SCOPE_KEYWORDS) out.push_back(item(word, K::Class, "Paradox Scope"));
  for (const auto name : LOC_SCRIPTED_FUNCTIONS) out.push_back(item(name, K::Function, "Localization Command"));
  append_keys(index.event_targets, K::Variable, "Event Target", out);
  return out;
}

std::vector<CompletionItem> adjacency_rule_items(const SymbolIndex& index) {
  std::vector<CompletionItem> out;
  append_keys(index.adjacency_rules, K::Enum, "Adjacency Rule", out);
  return out;
}

// Null means the cursor is outside every block, which differs from an unknown key: null gets the
// one top-level item, an unknown key an empty list. The comparisons are exact, so the key must
// already be lower-case.
std::vector<CompletionItem> adjacency_rules_file_items(const std::string* key) {
  if (!key) return {item("adjacency_rule", K::Class)};
  if (*key == "adjacency_rule")
    return properties({"name", "required_provinces", "is_disabled", "icon", "contested", "friend", "enemy", "neutral"});
  if (*key == "contested" || *key == "friend" || *key == "enemy" || *key == "neutral")
    return properties({"army", "navy", "submarine", "trade"});
  return {};
}

std::vector<CompletionItem> audio_top_level_items(bool music, bool sound, bool asset_file) {
  std::vector<CompletionItem> out;
  // With all three flags set, as for an .asset file, the result is music, sound, soundeffect,
  // falloff and category. With only the music flag set it is music and music_station.
  if (music) {
    out.push_back(item("music", K::Class));
    if (!asset_file) out.push_back(item("music_station", K::Property));
  }
  if (sound)
    for (const auto label : {"sound", "soundeffect", "falloff", "category"}) out.push_back(item(label, K::Class));
  return out;
}

std::vector<CompletionItem> audio_block_items(std::string_view key, bool asset_file) {
  // The same key holds different things by file type: a track definition in an .asset file, a song
  // entry elsewhere.
  if (key == "music") {
    if (asset_file)
      return {item("name", K::Property, "Track ID"), item("file", K::Property, "OGG Filename"),
              item("volume", K::Property, "Volume Multiplier")};
    return {item("song", K::Property, "Song ID"), item("chance", K::Property, "Weighting logic")};
  }
  if (key == "sound") return properties({"name", "file", "always_load", "volume"});
  // A chance block takes the same three keys as a modifier block and may also hold modifier
  // blocks.
  if (key == "chance") {
    auto out = properties({"factor", "add", "base"});
    out.push_back(item("modifier", K::Class));
    return out;
  }
  if (key == "modifier") return properties({"factor", "add", "base"});
  if (key == "falloff") return properties({"name", "min_distance", "max_distance", "height_scale"});
  if (key == "category") return properties({"name", "soundeffects", "compressor"});
  if (key == "soundeffect") return properties({"name", "falloff", "sounds", "loop", "is3d", "volume"});
  return {};
}

std::vector<CompletionItem> focus_filter_items(const SymbolIndex& index) {
  std::vector<CompletionItem> out;
  out.reserve(FOCUS_FILTERS.size());
  for (const auto name : FOCUS_FILTERS) {
    auto filter = item(name, K::EnumMember, "Focus search filter");
    // The sort text is set explicitly for built-in and sprite filters alike, by the same function,
    // so both kinds are ordered by one rule.
    filter.sort_text = sort_text_for(name);
    out.push_back(std::move(filter));
  }
  for (const auto& sprite : index.sprites.keys()) {
    const std::string_view name = sprite.view();
    // Only sprites named after a filter count. The sprite "GFX_FOCUS_FILTER_EXAMPLE" loses its
    // 17-character prefix and becomes the label "FOCUS_FILTER_EXAMPLE".
    if (!name.starts_with(kSpritePrefix)) continue;
    const std::string label = "FOCUS_FILTER_" + std::string(name.substr(kSpritePrefix.size()));
    // A sprite for a built-in filter is passed over, as that filter was added by the loop above
    // and would appear twice.
    if (is_focus_filter(label)) continue;
    auto filter = item(label, K::EnumMember, "Mod-defined focus search filter");
    filter.documentation = ItemDocumentation{"Defined by sprite: " + std::string(name), false};
    filter.sort_text = sort_text_for(label);
    out.push_back(std::move(filter));
  }
  return out;
}

std::vector<CompletionItem> colour_format_items() {
  return {item("rgb", K::Keyword, "RGB Color Format"), item("hsv", K::Keyword, "HSV Color Format")};
}

// The parts are joined by the separator. Type "scope", value type "state" and the optional flag
// give "Type: scope", "state reference" and "optional" in that order. A value type equal to the
// type is left out, since it would only repeat it.
std::string parameter_detail(const ParameterDef& parameter) {
  std::string detail;
  if (!parameter.type.empty()) detail = "Type: " + parameter.type;
  if (!parameter.value_type.empty() && parameter.value_type != parameter.type) {
    if (!detail.empty()) detail += kSeparator;
    detail += parameter.value_type + " reference";
  }
  if (parameter.optional) {
    detail += kSeparator;
    detail += "optional";
  }
  return detail;
}

std::vector<CompletionItem> parameter_items(const HOI4Entity& entity) {
  // Sorts views and pointers instead of copying the definitions. They point into the entity's
  // parameters, which must stay unchanged until the items are built.
  std::vector<std::pair<std::string_view, const ParameterDef*>> sorted;
  sorted.reserve(entity.parameters.size());
  for (const auto& [name, parameter] : entity.parameters) sorted.emplace_back(name, &parameter);
  // Names are compared by byte, so upper-case letters come before lower-case ones, and the result
  // does not depend on the order of the parameter container.
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<CompletionItem> out;
  out.reserve(sorted.size());
  for (const auto& [name, parameter] : sorted) {
    auto entry = item(name, K::Property, parameter_detail(*parameter));
    entry.sort_text = sort_text_for(name);
    // An empty description leaves the documentation unset, so the client gets no blank panel.
    if (!parameter->description.empty()) entry.documentation = ItemDocumentation{parameter->description, true};
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace qmk
