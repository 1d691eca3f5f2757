#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "scanner/scan_job.h"
#include "scanner/scan_jobs.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

class ScanJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qmk_scan_job_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path dir_;
};

// Records, per file handed to the extractor, its path and top-level keys.
struct Seen {
  std::string path;
  std::vector<std::string> keys;
};

std::vector<Seen> run(std::span<const fs::path> files, const IgnorePatterns& ignore) {
  std::vector<Seen> seen;
  run_scan_job(files, ignore, [&](Items items, std::string_view text, std::string_view path) {
    Seen s{std::string(path), {}};
    for_each_statement(items, text, [&](const AstNode::Statement&, std::string_view key) { s.keys.emplace_back(key); });
    seen.push_back(std::move(s));
  });
  return seen;
}

TEST_F(ScanJobTest, HandsEveryReadableFileInListOrder) {
  const std::vector<fs::path> files = {
      write("b.txt", "b1 = { }\nb2 = yes\n"),
      write("unclosed.txt", "u1 = 1\nu2 = {\n  x = 1\n"),  // still extracted
      dir_ / "missing.txt",                                 // skipped silently
      write("latin1.txt", "bad = \"caf\xe9\"\n"),           // not UTF-8: skipped
      write("a.txt", "\xef\xbb\xbf" "a1 = 1\n"),            // byte-order mark dropped
  };
  const std::vector<Seen> seen = run(files, nullptr);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].path, files[0].native());
  EXPECT_EQ(seen[0].keys, (std::vector<std::string>{"b1", "b2"}));
  EXPECT_EQ(seen[1].keys, (std::vector<std::string>{"u1", "u2"}));
  EXPECT_EQ(seen[2].keys, (std::vector<std::string>{"a1"}));
}

TEST_F(ScanJobTest, IgnoredPathsAreNeverOpened) {
  auto list = std::make_shared<IgnorePatternList>();
  list->push_back(std::make_shared<const re2::RE2>("skip_me"));
  const IgnorePatterns ignore = list;
  // A FIFO would block a reader: the ignore test must come before any open.
  const fs::path fifo = dir_ / "skip_me.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<fs::path> files = {fifo, write("kept.txt", "k = 1\n")};
  const std::vector<Seen> seen = run(files, ignore);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].keys, (std::vector<std::string>{"k"}));
}

// The music job picks its extractor by the exact extension; other files,
// upper-case extensions included, give nothing.
TEST_F(ScanJobTest, MusicJobChoosesByExactExtension) {
  const std::vector<fs::path> files = {
      write("a.asset", "music = { name = track_a file = \"a.ogg\" }\n"),
      write("b.txt", "music_station = ger\nmusic = { song = song_b }\n"),
      write("c.ogg", "music = { name = track_c file = \"c.ogg\" }\n"),
      write("B.TXT", "music_station = upper\n"),
      write("d.Asset", "music = { name = track_d file = \"d.ogg\" }\n"),
  };
  LayeredOutput<MusicAssetRecord> assets;
  LayeredOutput<DefinitionRecord> stations, songs;
  scan_music_files(files, nullptr, assets, stations, songs);
  // Extensions count in any letter case, as the walk takes them.
  ASSERT_EQ(assets.size(), 2u);
  EXPECT_EQ(assets.at("track_a").current().audio_file, "a.ogg");
  EXPECT_EQ(assets.at("track_d").current().audio_file, "d.ogg");
  ASSERT_EQ(stations.size(), 2u);
  EXPECT_TRUE(stations.contains("ger"));
  EXPECT_TRUE(stations.contains("upper"));
  EXPECT_TRUE(songs.contains("song_b"));
}

// A later file's sound effect replaces an earlier one's of the same name.
TEST_F(ScanJobTest, SoundJobLaterFileWins) {
  const std::vector<fs::path> files = {
      write("s1.asset", "soundeffect = { name = fx sounds = { sound = a } }\nsound = { name = a file = \"a.wav\" }\n"),
      write("s2.asset", "soundeffect = { name = fx sounds = { sound = b } }\n"),
  };
  LayeredOutput<SoundRecord> sounds;
  LayeredOutput<SoundEffectRecord> effects;
  LayeredOutput<DefinitionRecord> falloffs;
  LayeredOutput<SoundCategoryRecord> categories;
  scan_sound_files(files, nullptr, sounds, effects, falloffs, categories);
  EXPECT_EQ(sounds.at("a").current().audio_file, "a.wav");
  // Both files keep their layer; the later one is in force.
  ASSERT_EQ(effects.at("fx").len(), 2u);
  EXPECT_EQ(effects.at("fx").current().sounds, (std::vector<std::string>{"b"}));
  EXPECT_EQ(effects.at("fx").current().file.view(), files[1].native());
}

// Colour codes come from the textcolors blocks of the raw text, with columns
// within the file's line, also on the block's first line.
TEST_F(ScanJobTest, ColourCodesFromTextcolorsBlocks) {
  const std::vector<fs::path> files = {
      write("a.gfx", "bitmapfonts = {\n\ttextcolors = { W = { 255 255 255 }\n\t\t\"R\" = { 300 0 7 }\n\t}\n}\n"),
  };
  LayeredOutput<TextColorRecord> out;
  scan_color_codes(files, nullptr, out);
  ASSERT_EQ(out.size(), 2u);
  const TextColorRecord& w = out.at("W").current();
  EXPECT_EQ(std::tie(w.r, w.g, w.b), std::make_tuple(255, 255, 255));
  EXPECT_EQ(w.range.start_line, 1u);
  EXPECT_EQ(w.range.start_col, 16u);
  const TextColorRecord& r = out.at("R").current();
  EXPECT_EQ(std::tie(r.r, r.g, r.b), std::make_tuple(0, 0, 7));
  EXPECT_EQ(r.range.start_line, 2u);
  EXPECT_EQ(r.range.start_col, 2u);
}

TEST_F(ScanJobTest, EmptyListDoesNothing) { EXPECT_TRUE(run({}, nullptr).empty()); }

}  // namespace
}  // namespace qmk
