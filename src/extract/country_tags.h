#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

using CountryTagOutput = ExtractorOutput<CountryTagRecord>;

// Three bytes: an ASCII capital, then two ASCII letters or digits.
bool is_tag_shaped(std::string_view text);

// The country name in a file name of the form "TAG - Name.ext" (or
// "TAG_Name.ext"); the first three bytes of the stem are taken as the tag.
// Empty when the stem has three bytes or fewer.
std::string parse_country_file_name(std::string_view path);

// The tag and country name of a history file stem that begins with a tag
// standing alone ("GER", "GER - Germany", "GER-Germany"); none otherwise.
struct HistoryFileTag {
  std::string tag;
  std::string name;
};
std::optional<HistoryFileTag> history_file_tag(std::string_view stem);

// The country tags one file defines, chosen by its path: tag lines under
// common/country_tags, tag-shaped top-level keys under common/countries, the
// file name under history/countries. A tag already in `out` keeps its record.
// The full scan and the per-file update both go through here.
void extract_country_tags(std::string_view path_text, std::string_view text, CountryTagOutput& out);

// The readings behind extract_country_tags.
void read_country_tag_lines(std::string_view text, const SharedStr& file, CountryTagOutput& out);
void extract_country_script_keys(Items items, std::string_view text, std::string_view path, CountryTagOutput& out);

}  // namespace qmk
