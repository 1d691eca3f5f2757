/*
 * Reads map object files line by line into flat records. Each reader splits a line, checks the
 * column count, then parses the leading number or numbers the record cannot do without; a failure
 * there drops the line. The two entry points at the end pick a reader by file name. Records are
 * appended, so what the output vectors already hold stays.
 */
#include "extract/map_objects.h"

#include "extract/extractor_kernel.h"
#include "extract/line_fields.h"
#include "utils/numbers.h"

namespace qmk {
namespace {

// A column that does not parse counts as 0, so a bad coordinate does not cost the whole record.
double float_or_zero(std::string_view column) { return parse_f64(column).value_or(0.0); }

std::uint32_t u32_or_zero(std::string_view column) { return parse_u32(column).value_or(0); }

}  // namespace

void read_supply_nodes(std::string_view text, const SharedStr& file, std::vector<SupplyNodeRecord>& out) {
  for_each_numbered_line(text, [&](std::string_view line, std::uint32_t index) {
    const auto fields = split_fields(line);
    if (fields.size() < 2) return;
    const auto level = parse_u32(fields[0]);
    const auto province = parse_u32(fields[1]);
    if (!level || !province) return;
    // The index counts skipped lines too, so it is the line's position in the file, from 0.
    out.push_back(SupplyNodeRecord{file, *level, *province, index});
  });
}

void read_railways(std::string_view text, const SharedStr& file, std::vector<RailwayRecord>& out) {
  for_each_numbered_line(text, [&](std::string_view line, std::uint32_t index) {
    const auto fields = split_fields(line);
    if (fields.size() < 2) return;
    const auto level = parse_u32(fields[0]);
    const auto count = parse_u64(fields[1]);
    // With at least two fields the subtraction cannot wrap. "1 3 10 20 30" has five fields, so a
    // count of 3 fits and a count of 4 drops the line. The check also bounds the loop below.
    if (!level || !count || *count > fields.size() - 2) return;
    RailwayRecord record{{}, file, *level, index};
    for (std::size_t i = 2; i < 2 + *count; ++i) {
      // A province that does not parse is left out, so the list can be shorter than the stated
      // count. Fields beyond the count are not read.
      if (const auto province = parse_u32(fields[i])) record.provinces.push_back(*province);
    }
    out.push_back(std::move(record));
  });
}

void read_map_buildings(std::string_view text, const SharedStr& file, std::vector<MapBuildingRecord>& out) {
  for_each_numbered_line(text, [&](std::string_view line, std::uint32_t index) {
    const auto c = split_columns(line);
    // Columns 0 to 6 are read below, so this check must come before any indexing; further columns
    // are ignored.
    if (c.size() < 7) return;
    // Columns are not trimmed by the split, so parse_u32 gets the text exactly as it stands
    // between the separators.
    const auto state = parse_u32(c[0]);
    if (!state) return;
    MapBuildingRecord record;
    record.building = std::string(c[1]);
    record.file = file;
    record.x = float_or_zero(c[2]);
    record.y = float_or_zero(c[3]);
    record.z = float_or_zero(c[4]);
    record.rotation = float_or_zero(c[5]);
    record.state = *state;
    // A sea province of 0 can mean either a written 0 or a column that did not parse.
    record.sea_province = u32_or_zero(c[6]);
    record.line = index;
    out.push_back(std::move(record));
  });
}

void read_unit_stacks(std::string_view text, const SharedStr& file, std::vector<UnitStackRecord>& out) {
  for_each_numbered_line(text, [&](std::string_view line, std::uint32_t index) {
    const auto c = split_columns(line);
    if (c.size() < 7) return;
    // Only the province is required; the stack type in column 1 falls back to 0 like the numbers
    // after it.
    const auto province = parse_u32(c[0]);
    if (!province) return;
    UnitStackRecord record;
    record.file = file;
    record.x = float_or_zero(c[2]);
    record.y = float_or_zero(c[3]);
    record.z = float_or_zero(c[4]);
    record.rotation = float_or_zero(c[5]);
    record.offset = float_or_zero(c[6]);
    record.province = *province;
    record.stack_type = u32_or_zero(c[1]);
    record.line = index;
    out.push_back(std::move(record));
  });
}

void read_weather_positions(std::string_view text, const SharedStr& file,
                            std::vector<WeatherPositionRecord>& out) {
  for_each_numbered_line(text, [&](std::string_view line, std::uint32_t index) {
    const auto c = split_columns(line);
    // The highest column used is 4, hence five columns here rather than seven.
    if (c.size() < 5) return;
    const auto region = parse_u32(c[0]);
    if (!region) return;
    WeatherPositionRecord record;
    // Kept as text exactly as written, without a check against known sizes.
    record.size = std::string(c[4]);
    record.file = file;
    record.x = float_or_zero(c[1]);
    record.y = float_or_zero(c[2]);
    record.z = float_or_zero(c[3]);
    record.region = *region;
    record.line = index;
    out.push_back(std::move(record));
  });
}

void extract_supply_file(std::string_view file_name, std::string_view text, std::string_view path_text,
                         std::vector<SupplyNodeRecord>& nodes, std::vector<RailwayRecord>& railways) {
  // The shared path text is made only in the branch that matches, so other files cost no copy. All
  // records of the file then share it.
  if (key_is_ci(file_name, "supply_nodes.txt")) {
    read_supply_nodes(text, SharedStr(path_text), nodes);
  } else if (key_is_ci(file_name, "railways.txt")) {
    read_railways(text, SharedStr(path_text), railways);
  }
}

void extract_map_object_file(std::string_view file_name, std::string_view text, std::string_view path_text,
                             std::vector<MapBuildingRecord>& buildings, std::vector<UnitStackRecord>& stacks,
                             std::vector<WeatherPositionRecord>& weather) {
  // The name must match in full apart from case, so "old_buildings.txt" is not read.
  if (key_is_ci(file_name, "buildings.txt")) {
    read_map_buildings(text, SharedStr(path_text), buildings);
  } else if (key_is_ci(file_name, "unitstacks.txt")) {
    read_unit_stacks(text, SharedStr(path_text), stacks);
  } else if (key_is_ci(file_name, "weatherpositions.txt")) {
    read_weather_positions(text, SharedStr(path_text), weather);
  }
}

}  // namespace qmk
