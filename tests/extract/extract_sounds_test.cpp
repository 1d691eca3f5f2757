/*
 * Checks how sound definition scripts turn into four separate maps: sounds, effects, falloffs and
 * categories. SoundMaps holds the four outputs of one extraction, and its describe flattens them
 * into a single sorted string, so a row also fails on a record that should not be there. One test
 * runs the extractor on an already parsed script, the other goes through parse_sound_file, which
 * takes the raw file text and does the parsing itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "extract/sounds.h"
#include "parser/parser.h"

namespace qmk {
namespace {

struct SoundMaps {
  ExtractorOutput<SoundRecord> sounds;
  ExtractorOutput<SoundEffectRecord> effects;
  ExtractorOutput<DefinitionRecord> falloffs;
  ExtractorOutput<SoundCategoryRecord> categories;

  // One entry per record, sorted: "kind:name[=file or list]@line:col".
  std::string describe() const {
    std::vector<std::string> rows;
    // Just the start of the range is printed, so these tests say nothing on where a range ends.
    auto at = [](const LineColRange& r) {
      return "@" + std::to_string(r.start_line) + ":" + std::to_string(r.start_col);
    };
    auto list = [](const std::vector<std::string>& l) {
      std::string s;
      for (std::size_t i = 0; i < l.size(); ++i) s += (i ? "," : "") + l[i];
      return s;
    };
    for (const auto& [n, r] : sounds) rows.push_back("sound:" + r.name + "=" + r.audio_file + at(r.range));
    for (const auto& [n, r] : effects) rows.push_back("effect:" + r.name + "=" + list(r.sounds) + at(r.range));
    for (const auto& [n, r] : falloffs) rows.push_back("falloff:" + r.name + at(r.range));
    for (const auto& [n, r] : categories) rows.push_back("category:" + r.name + "=" + list(r.effects) + at(r.range));
    // The kind leads each row, so the text lists categories first, then effects, falloffs and
    // sounds, whatever order the maps iterate in.
    std::sort(rows.begin(), rows.end());
    std::string s;
    for (const std::string& row : rows) s += row + " ";
    return s;
  }
};

TEST(ExtractSoundDefinitions, Records) {
  struct Row {
    std::string_view label, script, expected;
  };
  // A sound needs both a name and a file as text, while the other kinds need only a name. In the
  // effect rows a weighted_sound adds its inner sound at its place in the list without the weight,
  // giving a,b,c; a tagged weighted_sound and the bare x add nothing.
  const Row rows[] = {
      {"a sound", "sound = { name = \"click\" file = \"click.wav\" volume = 0.5 }", "sound:click=click.wav@0:0 "},
      {"a sound without file", "sound = { name = click }", ""},
      {"a sound with a number as file", "sound = { name = click file = 5 }", ""},
      {"keys in capitals keep the name's case", "SOUND = { NAME = Click FILE = c.wav }", "sound:Click=c.wav@0:0 "},
      {"last text of each key wins", "sound = { name = a name = b file = x file = y name = 3 }", "sound:b=y@0:0 "},
      {"sound effect with weighted sounds in order",
       "soundeffect = {\n name = fx\n sounds = { sound = a weighted_sound = { sound = b weight = 2 } sound = \"c\" } }",
       "effect:fx=a,b,c@0:0 "},
      {"sound effect without sounds", "soundeffect = { name = fx }", "effect:fx=@0:0 "},
      {"several sounds blocks append; non-texts and bare items skipped",
       "soundeffect = { name = fx sounds = { sound = 1 x weighted_sound = tag { sound = y } } sounds = { sound = z } }",
       "effect:fx=z@0:0 "},
      {"category with texts only", "category = { name = ui soundeffects = { a \"b\" 3 c = d } }",
       "category:ui=a,b@0:0 "},
      {"several soundeffects blocks", "category = { name = ui soundeffects = { a } soundeffects = { b } }",
       "category:ui=a,b@0:0 "},
      {"category without name", "category = { soundeffects = { a } }", ""},
      {"falloff", "falloff = { name = near min_distance = 10 }", "falloff:near@0:0 "},
      {"falloff without name", "falloff = { min_distance = 10 }", ""},
      {"values that are no block, other keys, nested blocks",
       "sound = click falloff = tag { name = f } music = { name = m file = x } x = { sound = { name = s file = f } }",
       ""},
      {"later one of a name replaces", "falloff = { name = f }\nfalloff = { name = f }", "falloff:f@1:0 "},
  };
  for (const Row& row : rows) {
    const ParsedFile file = parse_script(row.script);
    SoundMaps maps;
    extract_sound_definitions(items_of(file.items), file.text_view(), "sound/a.asset", maps.sounds, maps.effects,
                              maps.falloffs, maps.categories);
    EXPECT_EQ(maps.describe(), row.expected) << row.label;
  }
}

TEST(ParseSoundFile, ParsesAndExtractsWithThePathAsText) {
  SoundMaps maps;
  // The unclosed block is a syntax finding; what the parser recovered is used.
  parse_sound_file(std::filesystem::path("sound/\xff.asset"),
                   "\xef\xbb\xbfsound = { name = a file = a.wav }\ncategory = { name = c soundeffects = { a }\n",
                   maps.sounds, maps.effects, maps.falloffs, maps.categories);
  // The byte-order mark takes up no column, as the sound still starts at 0:0, and the category is
  // kept although its brace never closes.
  EXPECT_EQ(maps.describe(), "category:c=a@1:0 sound:a=a.wav@0:0 ");
  ASSERT_TRUE(maps.sounds.contains("a"));
  // The byte ff is not valid UTF-8 and is stored as the three bytes of U+FFFD.
  EXPECT_EQ(maps.sounds.at("a").file, "sound/\xef\xbf\xbd.asset");
}

}  // namespace
}  // namespace qmk
