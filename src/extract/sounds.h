#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Top-level `sound`, `soundeffect`, `falloff` and `category` blocks of a
// parsed sound file, each named by its `name` text.
void extract_sound_definitions(Items items, std::string_view text, std::string_view path,
                               ExtractorOutput<SoundRecord>& sounds, ExtractorOutput<SoundEffectRecord>& sound_effects,
                               ExtractorOutput<DefinitionRecord>& falloffs,
                               ExtractorOutput<SoundCategoryRecord>& categories);

// Parses one sound file's text (syntax findings dropped) and extracts its
// definitions; the text and the tree are released before it returns.
void parse_sound_file(const std::filesystem::path& path, std::string text, ExtractorOutput<SoundRecord>& sounds,
                      ExtractorOutput<SoundEffectRecord>& sound_effects, ExtractorOutput<DefinitionRecord>& falloffs,
                      ExtractorOutput<SoundCategoryRecord>& categories);

}  // namespace qmk
