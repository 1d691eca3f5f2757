/*
 * Runs several extractors over the files of a real game folder and checks a few entries expected
 * there. `files_under` collects the paths and `for_each_parsed` parses each one and passes it to a
 * callback that adds to an output shared by all files of that kind. Text colours and sounds skip
 * that helper, since their readers take the raw text. Characters, aces and colours carry
 * expectations; portraits, music and sounds are only run and counted.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "extract/ace_modifiers.h"
#include "extract/characters.h"
#include "extract/music.h"
#include "extract/path_text.h"
#include "extract/portraits.h"
#include "extract/sounds.h"
#include "extract/text_colors.h"
#include "parser/parser.h"
#include "support/paths.h"
#include "utils/file_text.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

// Regular files below `dir` (recursively) with the given extension, sorted;
// none when the folder is absent.
std::vector<fs::path> files_under(const fs::path& dir, std::string_view extension) {
  std::vector<fs::path> files;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return files;
  // The error_code overloads keep a failing directory from throwing: the loop ends and the paths
  // gathered so far are returned. The extension is compared exactly, including its dot, so `.TXT`
  // does not match `.txt`.
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_regular_file(ec) && it->path().extension() == extension) files.push_back(it->path());
  }
  // Directory iteration order is unspecified. Sorting fixes the order in which files reach the
  // extractors, which matters wherever a later definition replaces an earlier one.
  std::sort(files.begin(), files.end());
  return files;
}

std::string read_text(const fs::path& path) {
  FileBytes read = read_regular_file(path);
  // A file that cannot be read becomes an empty string, so the run goes on as if the file had no
  // content.
  return read.bytes ? std::move(*read.bytes) : std::string();
}

// Parses every file of `files` once and hands it to `extract`.
template <class F>
std::size_t for_each_parsed(const std::vector<fs::path>& files, F&& extract) {
  for (const fs::path& path : files) {
    const ParsedFile parsed = parse_script(read_text(path));
    extract(items_of(parsed.items), parsed.text_view(), path);
  }
  // This is the number of paths visited, including files that could not be read or gave no
  // records.
  return files.size();
}

TEST(ExtractAssetsGame, RunsOverTheGameFolders) {
  QMK_REQUIRE_GAME();
  const fs::path game = test::game_dir();

  ExtractorOutput<CharacterRecord> characters;
  const std::size_t character_files = for_each_parsed(files_under(game / "common/characters", ".txt"),
                                                      [&](Items items, std::string_view text, const fs::path& p) {
                                                        extract_characters(items, text, p.string(), characters);
                                                      });
  ASSERT_GT(character_files, 0u);
  ASSERT_TRUE(characters.contains("GER_adolf_hitler"));
  const CharacterRecord& hitler = characters.at("GER_adolf_hitler");
  EXPECT_TRUE(hitler.name_key.has_value());
  EXPECT_FALSE(hitler.portraits.empty());
  // The checks below call `front()`, which is undefined on an empty vector, so an empty list has
  // to end the test here.
  ASSERT_FALSE(hitler.roles.empty());
  EXPECT_EQ(hitler.roles.front().role, "country_leader");
  EXPECT_EQ(hitler.roles.front().ideology, "nazism");

  ExtractorOutput<DefinitionRecord> aces;
  for_each_parsed(files_under(game / "common/aces", ".txt"),
                  [&](Items items, std::string_view text, const fs::path& p) {
                    extract_ace_modifiers(items, text, p.string(), aces);
                  });
  EXPECT_TRUE(aces.contains("fighter_good"));
  EXPECT_TRUE(aces.contains("fighter_genius"));

  ExtractorOutput<TextColorRecord> colours;
  std::size_t blocks = 0;
  for (const fs::path& path : files_under(game / "interface", ".gfx")) {
    // One file may hold several colour blocks, so each is read in turn into the same output and
    // counted for the summary.
    for (const TextColorsBlock& block : find_textcolors_blocks(read_text(path))) {
      ++blocks;
      read_color_codes(block, path.string(), colours);
    }
  }
  ASSERT_TRUE(colours.contains("W"));
  EXPECT_EQ(colours.at("W").r, 255);
  EXPECT_TRUE(colours.contains("t"));

  // Folders the reference copy may lack: run over whatever is there.
  ExtractorOutput<PortraitRecord> portraits;
  // An absent folder gives an empty file list, so the callback never runs and the output stays
  // empty without failing the test.
  for_each_parsed(files_under(game / "portraits", ".txt"), [&](Items items, std::string_view text, const fs::path& p) {
    extract_portraits(items, text, path_text(p), portraits);
  });
  ExtractorOutput<MusicAssetRecord> music_assets;
  ExtractorOutput<DefinitionRecord> stations, songs;
  for_each_parsed(files_under(game / "music", ".asset"), [&](Items items, std::string_view text, const fs::path& p) {
    extract_music_tracks(items, text, p.string(), music_assets);
  });
  for_each_parsed(files_under(game / "music", ".txt"), [&](Items items, std::string_view text, const fs::path& p) {
    // A single pass fills both outputs, as stations and songs are read from the same files.
    extract_music_stations(items, text, p.string(), stations, songs);
  });
  ExtractorOutput<SoundRecord> sounds;
  ExtractorOutput<SoundEffectRecord> effects;
  ExtractorOutput<DefinitionRecord> falloffs;
  ExtractorOutput<SoundCategoryRecord> categories;
  for (const fs::path& path : files_under(game / "sound", ".asset")) {
    parse_sound_file(path, read_text(path), sounds, effects, falloffs, categories);
  }

  // These totals are information only and no expectation depends on them. They give a reader
  // something to compare between runs, above all for the folders that may be empty.
  std::printf("characters: %zu (from %zu files)\n", characters.size(), character_files);
  std::printf("ace modifiers: %zu\n", aces.size());
  std::printf("text colour codes: %zu (from %zu textcolors blocks)\n", colours.size(), blocks);
  std::printf("portraits: %zu\n", portraits.size());
  std::printf("music assets: %zu, stations: %zu, songs: %zu\n", music_assets.size(), stations.size(), songs.size());
  std::printf("sounds: %zu, sound effects: %zu, falloffs: %zu, categories: %zu\n", sounds.size(), effects.size(),
              falloffs.size(), categories.size());
}

}  // namespace
}  // namespace qmk
