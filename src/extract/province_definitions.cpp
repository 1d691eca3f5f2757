/*
 * Turns a table of numbered lines into province records: the reader splits each line into columns,
 * takes the first as the id, and hands rows that have a numeric one to the builder, which stores
 * the record under that id.
 */
#include "extract/province_definitions.h"

#include <algorithm>
#include <limits>

#include "extract/line_fields.h"
#include "utils/numbers.h"

namespace qmk {

void extract_province_definitions(std::uint32_t id, std::uint32_t line, std::uint32_t line_length,
                                  std::span<const std::string_view> columns, const SharedStr& file,
                                  ProvinceMap& out) {
  ProvinceRecord record;
  record.file = file;
  record.range = LineColRange{line, 0, line, line_length};
  record.id = id;
  // A shorter row still gets a record, with just file, range and id filled in. The check also
  // keeps the indexing up to columns[7] in bounds.
  if (columns.size() >= 8) {
    // A colour column that does not parse becomes 0, so a stored 0 can mean a written 0 or
    // unreadable text.
    record.red = parse_u8(columns[1]).value_or(0);
    record.green = parse_u8(columns[2]).value_or(0);
    record.blue = parse_u8(columns[3]).value_or(0);
    record.province_type = std::string(columns[4]);
    record.coastal = key_is_ci(columns[5], "true");
    record.terrain = std::string(columns[6]);
    record.continent = parse_u32(columns[7]).value_or(0);
  }
  insert_replacing(out, id, std::move(record));
}

void read_province_definitions(std::string_view text, std::string_view path_text, ProvinceMap& out) {
  const SharedStr file(path_text);
  for_each_numbered_line(text, [&](std::string_view line, std::uint32_t index) {
    const auto columns = split_columns(line);
    const auto id = parse_u32(columns.front());
    if (!id) return;
    // Columns count in bytes; a line past 4 GiB cannot be read whole anyway.
    const auto length = static_cast<std::uint32_t>(
        std::min<std::size_t>(line.size(), std::numeric_limits<std::uint32_t>::max()));
    extract_province_definitions(*id, index, length, columns, file, out);
  });
}

}  // namespace qmk
