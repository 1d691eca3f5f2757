#pragma once

#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Music assets of an ".asset" music file: each top-level `music` block with
// both a `name` and a `file` text.
void extract_music_tracks(Items items, std::string_view text, std::string_view path,
                          ExtractorOutput<MusicAssetRecord>& out);

// Stations (top-level `music_station` texts) and songs (`song` texts inside
// top-level `music` blocks) of a ".txt" music file.
void extract_music_stations(Items items, std::string_view text, std::string_view path,
                            ExtractorOutput<DefinitionRecord>& stations, ExtractorOutput<DefinitionRecord>& songs);

}  // namespace qmk
