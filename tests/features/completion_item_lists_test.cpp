/*
 * Checks the builders of completion lists that draw on an entity's parameters, on fixed
 * vocabularies or on names in the index. Tests compare either labels, kinds and details, or the
 * exact JSON of an item, which also pins the order of its fields and the leaving out of unset
 * ones. Index-backed lists are built from a small fixture, so their sizes can be worked out as the
 * built-in entries plus the few names added.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "data/focus_filters.h"
#include "data/keywords.h"
#include "features/completion/completion_item.h"
#include "features/completion/item_lists.h"
#include "support/index_fixture.h"

namespace qmk {
namespace {

using K = CompletionItemKind;
using test::IndexFixture;

// Keeps the order of the items, so a comparison with its result checks the order of the list as
// well as its content.
std::vector<std::string> labels(const std::vector<CompletionItem>& items) {
  std::vector<std::string> out;
  for (const auto& i : items) out.push_back(i.label);
  return out;
}

// The writer appends to the string it is given; starting from an empty one yields the text of this
// item alone.
std::string json_of(const CompletionItem& item) {
  std::string out;
  append_item_json(out, item);
  return out;
}

TEST(CompletionItemLists, ParameterDetails) {
  struct Case {
    const char* name;
    // Filled by position: type, reference, documentation text, then the flag that brings the word
    // "optional". The last flag is false in all rows of this file.
    ParameterDef parameter;
    const char* detail;
  };
  // The type and the reference are joined by a middle dot, and a reference equal to the type is
  // dropped: decision with decision gives one part, while "int / variable" with int gives two. The
  // optional mark carries its own separator, so it starts with a blank even when nothing stands
  // before it.
  const Case cases[] = {
      {"equal types, required", {"decision", "decision", "", false, false}, "Type: decision"},
      {"three parts", {"int / variable", "int", "", true, false}, "Type: int / variable \xC2\xB7 int reference \xC2\xB7 optional"},
      {"no type, a reference, optional", {"", "country", "", true, false}, "country reference \xC2\xB7 optional"},
      {"nothing at all", {"", "", "", false, false}, ""},
      {"type only, optional", {"bool", "", "", true, false}, "Type: bool \xC2\xB7 optional"},
      {"nothing but optional", {"", "", "", true, false}, " \xC2\xB7 optional"},
  };
  for (const Case& c : cases) EXPECT_EQ(parameter_detail(c.parameter), c.detail) << c.name;
}

TEST(CompletionItemLists, ParameterItemsInByteOrderWithSortTextAndMarkdown) {
  HOI4Entity entity;
  entity.name = "demo";
  entity.parameters["value"] = ParameterDef{"float", "float", "How much.", false, false};
  entity.parameters["Value"] = ParameterDef{"", "", "", false, false};
  entity.parameters["_x"] = ParameterDef{"int", "", "", true, false};
  entity.parameters["VALUE"] = ParameterDef{"", "", "", false, false};
  const auto items = parameter_items(entity);
  // Byte order puts capitals before the underscore and the underscore before small letters: A is
  // 0x41, _ is 0x5F, a is 0x61. VALUE therefore precedes Value, and _x falls between Value and
  // value.
  EXPECT_EQ(labels(items), (std::vector<std::string>{"VALUE", "Value", "_x", "value"}));
  // An empty detail is still written, but documentation appears only for the parameter that has a
  // text. The sort text is the label behind "0_", so _x becomes 0__x.
  const std::string expected[] = {
      R"({"label":"VALUE","kind":10,"detail":"","sortText":"0_VALUE"})",
      R"({"label":"Value","kind":10,"detail":"","sortText":"0_Value"})",
      "{\"label\":\"_x\",\"kind\":10,\"detail\":\"Type: int \xC2\xB7 optional\",\"sortText\":\"0__x\"}",
      R"({"label":"value","kind":10,"detail":"Type: float","documentation":{"kind":"markdown","value":"How much."},"sortText":"0_value"})",
  };
  for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(json_of(items[i]), expected[i]);
}

TEST(CompletionItemLists, FixedVocabularies) {
  struct Case {
    const char* name;
    std::vector<CompletionItem> items;
    std::vector<std::string> labels;
    std::vector<K> kinds;
    // Has to be as long as kinds, since the loop below indexes both with one counter. A
    // default-made element expects an item without detail.
    std::vector<std::optional<std::string>> details;
  };
  // The rules file builder takes a pointer to the key of the enclosing block, with null for a
  // position outside every block, so the keys need named strings to point at.
  const std::string rule_key = "adjacency_rule", friend_key = "friend", other_key = "required_provinces";
  using D = std::optional<std::string>;
  // The flags of the audio builders decide between files that share block names: a music block
  // offers name, file and volume when the flag is true, but song and chance when it is false. At
  // top level, music_station is offered for the music folder and not for an asset.
  const Case cases[] = {
      {"rules file outside every block", adjacency_rules_file_items(nullptr), {"adjacency_rule"}, {K::Class}, {D{}}},
      {"rules file, adjacency_rule block",
       adjacency_rules_file_items(&rule_key),
       {"name", "required_provinces", "is_disabled", "icon", "contested", "friend", "enemy", "neutral"},
       std::vector<K>(8, K::Property),
       std::vector<D>(8)},
      {"rules file, friend block", adjacency_rules_file_items(&friend_key), {"army", "navy", "submarine", "trade"},
       std::vector<K>(4, K::Property), std::vector<D>(4)},
      {"rules file, other block", adjacency_rules_file_items(&other_key), {}, {}, {}},
      {"asset top level", audio_top_level_items(true, true, true),
       {"music", "sound", "soundeffect", "falloff", "category"}, std::vector<K>(5, K::Class), std::vector<D>(5)},
      {"music folder top level", audio_top_level_items(true, false, false), {"music", "music_station"},
       {K::Class, K::Property}, std::vector<D>(2)},
      {"sound folder top level", audio_top_level_items(false, true, false),
       {"sound", "soundeffect", "falloff", "category"}, std::vector<K>(4, K::Class), std::vector<D>(4)},
      {"music block of an asset", audio_block_items("music", true), {"name", "file", "volume"},
       std::vector<K>(3, K::Property), {"Track ID", "OGG Filename", "Volume Multiplier"}},
      {"music block of a station", audio_block_items("music", false), {"song", "chance"},
       std::vector<K>(2, K::Property), {"Song ID", "Weighting logic"}},
      {"sound block", audio_block_items("sound", true), {"name", "file", "always_load", "volume"},
       std::vector<K>(4, K::Property), std::vector<D>(4)},
      {"chance block", audio_block_items("chance", false), {"factor", "add", "base", "modifier"},
       {K::Property, K::Property, K::Property, K::Class}, std::vector<D>(4)},
      {"modifier block", audio_block_items("modifier", false), {"factor", "add", "base"},
       std::vector<K>(3, K::Property), std::vector<D>(3)},
      {"falloff block", audio_block_items("falloff", false), {"name", "min_distance", "max_distance", "height_scale"},
       std::vector<K>(4, K::Property), std::vector<D>(4)},
      {"category block", audio_block_items("category", false), {"name", "soundeffects", "compressor"},
       std::vector<K>(3, K::Property), std::vector<D>(3)},
      {"soundeffect block", audio_block_items("soundeffect", false),
       {"name", "falloff", "sounds", "loop", "is3d", "volume"}, std::vector<K>(6, K::Property), std::vector<D>(6)},
      {"unknown audio block", audio_block_items("volume", false), {}, {}, {}},
      {"colour formats", colour_format_items(), {"rgb", "hsv"}, {K::Keyword, K::Keyword},
       {"RGB Color Format", "HSV Color Format"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(labels(c.items), c.labels) << c.name;
    // A wrong label count does not end the test, so the loop stops at the shorter of the two lists
    // and cannot read past either.
    for (std::size_t i = 0; i < c.items.size() && i < c.kinds.size(); ++i) {
      EXPECT_EQ(c.items[i].kind, c.kinds[i]) << c.name << " " << i;
      EXPECT_EQ(c.items[i].detail, c.details[i]) << c.name << " " << i;
      EXPECT_FALSE(c.items[i].documentation) << c.name;
      EXPECT_FALSE(c.items[i].sort_text) << c.name;
    }
  }
}

TEST(CompletionItemLists, IndexedNames) {
  IndexFixture fx;
  // The sprites cover the borders of the focus filter rule: a new name, the bare prefix, a
  // built-in name in other case, the prefix in small letters and an unrelated sprite.
  fx.add(IndexKind::EventTarget, "my_target", "/m/events/a.txt")
      .add(IndexKind::AdjacencyRule, "STRAIT_OF_X", "/m/map/adjacency_rules.txt")
      .add(IndexKind::Sprite, "GFX_FOCUS_FILTER_MY_MOD", "/m/interface/a.gfx")
      .add(IndexKind::Sprite, "GFX_FOCUS_FILTER_", "/m/interface/a.gfx")
      .add(IndexKind::Sprite, "GFX_FOCUS_FILTER_political", "/m/interface/a.gfx")
      .add(IndexKind::Sprite, "gfx_focus_filter_lower", "/m/interface/a.gfx")
      .add(IndexKind::Sprite, "GFX_other", "/m/interface/a.gfx");

  const auto loc = localisation_bracket_items(fx.index());
  // The one extra entry is my_target, the single event target in the fixture.
  ASSERT_EQ(loc.size(), SCOPE_KEYWORDS.size() + LOC_SCRIPTED_FUNCTIONS.size() + 1);
  EXPECT_EQ(json_of(loc.front()), R"({"label":"ROOT","kind":7,"detail":"Paradox Scope"})");
  // Positions 13 and 14 sit on either side of the border between scope keywords and localisation
  // commands, so a changed keyword count shows up here.
  EXPECT_EQ(loc[13].label, "USA");
  EXPECT_EQ(json_of(loc[14]), R"({"label":"GetName","kind":3,"detail":"Localization Command"})");
  EXPECT_EQ(json_of(loc.back()), R"({"label":"my_target","kind":6,"detail":"Event Target"})");

  const auto rules = adjacency_rule_items(fx.index());
  ASSERT_EQ(rules.size(), 1u);
  EXPECT_EQ(json_of(rules[0]), R"({"label":"STRAIT_OF_X","kind":13,"detail":"Adjacency Rule"})");
  // The temporary fixture lives to the end of the full statement, so its index stays valid
  // throughout the call.
  EXPECT_TRUE(adjacency_rule_items(IndexFixture().index()).empty());

  const auto filters = focus_filter_items(fx.index());
  // Two of the five sprites add a filter. GFX_FOCUS_FILTER_political repeats the built-in
  // FOCUS_FILTER_POLITICAL apart from case, gfx_focus_filter_lower fails the case-sensitive
  // prefix, and GFX_other lacks it.
  ASSERT_EQ(filters.size(), FOCUS_FILTERS.size() + 2);
  EXPECT_EQ(json_of(filters.front()),
            R"({"label":"FOCUS_FILTER_POLITICAL","kind":20,"detail":"Focus search filter","sortText":"0_FOCUS_FILTER_POLITICAL"})");
  EXPECT_EQ(filters[33].label, "FOCUS_FILTER_INNER_CIRCLE");
  std::vector<std::string> mod(filters.size() - FOCUS_FILTERS.size());
  std::transform(filters.begin() + FOCUS_FILTERS.size(), filters.end(), mod.begin(), json_of);
  // Sorted first, so the test does not depend on the order in which the index hands out its
  // sprites.
  std::sort(mod.begin(), mod.end());
  // The label is the sprite name without its leading GFX_, so the bare prefix still yields
  // FOCUS_FILTER_. Documentation is a plain string here, not the markdown object that parameters
  // get.
  EXPECT_EQ(mod, (std::vector<std::string>{
                     R"({"label":"FOCUS_FILTER_","kind":20,"detail":"Mod-defined focus search filter","documentation":"Defined by sprite: GFX_FOCUS_FILTER_","sortText":"0_FOCUS_FILTER_"})",
                     R"({"label":"FOCUS_FILTER_MY_MOD","kind":20,"detail":"Mod-defined focus search filter","documentation":"Defined by sprite: GFX_FOCUS_FILTER_MY_MOD","sortText":"0_FOCUS_FILTER_MY_MOD"})",
                 }));
}

}  // namespace
}  // namespace qmk
