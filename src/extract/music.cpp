/*
 * Reads two kinds of music file, looking only at top-level statements. Asset files yield tracks,
 * which need both a name and an audio file; the other kind yields station names and the songs
 * listed in music blocks. In each output map a later entry replaces an earlier one of the same
 * name.
 */
#include "extract/music.h"

#include <optional>
#include <string>

namespace qmk {

void extract_music_tracks(Items items, std::string_view text, std::string_view path,
                          ExtractorOutput<MusicAssetRecord>& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& s, std::string_view key) {
    if (!key_is_ci(key, "music")) return;
    const NodeList* body = block_items(s.value);
    if (!body || body->empty()) return;
    std::optional<std::string> name, audio_file;
    for_each_statement(items_of(*body), text, [&](const AstNode::Statement& entry, std::string_view entry_key) {
      if (key_is_ci(entry_key, "name")) {
        // The last entry with text wins; one without text changes nothing.
        if (auto t = owned_text(entry.value, text)) name = std::move(*t);
      } else if (key_is_ci(entry_key, "file")) {
        if (auto t = owned_text(entry.value, text)) audio_file = std::move(*t);
      }
    });
    if (!name || !audio_file) return;
    // The key is copied out first because the record below takes the name's string by move.
    std::string map_key = *name;
    insert_replacing(out, std::move(map_key),
                     MusicAssetRecord{std::move(*name), std::move(*audio_file), file.get(), s.key_range()});
  });
}

void extract_music_stations(Items items, std::string_view text, std::string_view path,
                            ExtractorOutput<DefinitionRecord>& stations, ExtractorOutput<DefinitionRecord>& songs) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& s, std::string_view key) {
    if (key_is_ci(key, "music_station")) {
      if (auto name = text_value(s.value, text)) {
        // The range is that of the "music_station" key, not of the name after it.
        insert_replacing(stations, std::string(*name), DefinitionRecord{std::string(*name), file.get(), s.key_range()});
      }
      return;
    }
    if (!key_is_ci(key, "music")) return;
    const NodeList* body = block_items(s.value);
    // Unlike a track, a music block here makes no record of its own; it only leads to its songs.
    if (!body) return;
    for_each_statement(items_of(*body), text, [&](const AstNode::Statement& entry, std::string_view entry_key) {
      if (!key_is_ci(entry_key, "song")) return;
      if (auto name = text_value(entry.value, text)) {
        // Each song points at its own "song" key, so several songs in one block have distinct
        // ranges.
        insert_replacing(songs, std::string(*name), DefinitionRecord{std::string(*name), file.get(), entry.key_range()});
      }
    });
  });
}

}  // namespace qmk
