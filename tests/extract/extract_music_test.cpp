/*
 * Checks the two music extractors on short scripts: one reads tracks with a name and an audio
 * file, the other fills separate outputs for stations and songs. Each script is parsed and
 * extracted afresh, and the records are flattened into one sorted text that the table can state in
 * full. The range is part of that text, so a record taken from the wrong key fails even if its
 * name is right.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "extract/music.h"
#include "parser/parser.h"

namespace qmk {
namespace {

// Writes start line, start column and end column, counted from 0 with the end exclusive: a key
// music at the start of a text is @0:0-5. The end line is not shown.
std::string at(const LineColRange& r) {
  return "@" + std::to_string(r.start_line) + ":" + std::to_string(r.start_col) + "-" + std::to_string(r.end_col);
}

// Every row is followed by a blank, so expected texts end in one and an empty output gives an
// empty text. Sorting makes the result independent of the output's own order.
template <class R, class F>
std::string sorted_rows(const ExtractorOutput<R>& out, F&& row) {
  std::vector<std::string> rows;
  for (const auto& [name, r] : out) rows.push_back(row(r));
  std::sort(rows.begin(), rows.end());
  std::string s;
  for (const std::string& r : rows) s += r + " ";
  return s;
}

TEST(ExtractMusicTracks, Records) {
  struct Row {
    std::string_view label, script, expected;
  };
  // A track needs both a name and a file given as text. Later texts replace earlier ones, but a
  // value of another kind is ignored: after file = x file = y file = 3 the file is still y. The
  // range is that of the music key, not of the name.
  const Row rows[] = {
      {"quoted name and file", "music = {\n  name = \"Track A\"\n  file = \"a.ogg\"\n}", "Track A=a.ogg@0:0-5 "},
      {"name alone", "music = { name = a }", ""},
      {"file alone", "music = { file = a.ogg }", ""},
      {"number as name", "music = { name = 5 file = a.ogg }", ""},
      {"the last text of each wins", "music = { name = a name = b file = x file = y file = 3 }", "b=y@0:0-5 "},
      {"keys in capitals", "MUSIC = { NAME = a FILE = x volume = 0.5 }", "a=x@0:0-5 "},
      {"empty block", "music = { }", ""},
      {"tagged block", "music = tag { name = a file = x }", ""},
      {"nested music is not read", "x = { music = { name = a file = x } }", ""},
      {"later one of a name replaces", "music = { name = a file = x }\nmusic = { name = a file = y }", "a=y@1:0-5 "},
  };
  for (const Row& row : rows) {
    const ParsedFile file = parse_script(row.script);
    ExtractorOutput<MusicAssetRecord> out;
    extract_music_tracks(items_of(file.items), file.text_view(), "music/a.asset", out);
    EXPECT_EQ(sorted_rows(out, [](const MusicAssetRecord& r) { return r.name + "=" + r.audio_file + at(r.range); }),
              row.expected)
        << row.label;
    for (const auto& [name, r] : out) EXPECT_EQ(r.file, "music/a.asset");
  }
}

TEST(ExtractMusicStations, Records) {
  struct Row {
    std::string_view label, script, stations, songs;
  };
  const auto name_at = [](const DefinitionRecord& r) { return r.name + at(r.range); };
  // Songs carry the range of their own song key, not of the music block around it. In the row with
  // two blocks the second block starts at column 21 and its song key 10 further on, hence 31-35.
  const Row rows[] = {
      {"unquoted station", "music_station = ger", "ger@0:0-13 ", ""},
      {"quoted station", "Music_Station = \"ger x\"", "ger x@0:0-13 ", ""},
      {"station as a block", "music_station = { name = x }", "", ""},
      {"several stations", "music_station = a music_station = b", "a@0:0-13 b@0:18-31 ", ""},
      {"songs with a chance block between",
       "music = {\n  song = \"s1\"\n  chance = { factor = 1 }\n  SONG = s2\n  song = 5\n}", "", "s1@1:2-6 s2@3:2-6 "},
      {"songs in several music blocks", "music = { song = a } music = { song = b }", "", "a@0:10-14 b@0:31-35 "},
      {"music that is no block", "music = a music = tag { song = b }", "", ""},
  };
  for (const Row& row : rows) {
    const ParsedFile file = parse_script(row.script);
    ExtractorOutput<DefinitionRecord> stations, songs;
    // One call fills both outputs, and the table states both, so a station that slipped in among
    // the songs would be noticed.
    extract_music_stations(items_of(file.items), file.text_view(), "music/a.txt", stations, songs);
    EXPECT_EQ(sorted_rows(stations, name_at), row.stations) << row.label;
    EXPECT_EQ(sorted_rows(songs, name_at), row.songs) << row.label;
  }
}

}  // namespace
}  // namespace qmk
