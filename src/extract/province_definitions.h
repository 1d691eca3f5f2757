#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "extract/extractor_kernel.h"
#include "index/records.h"

namespace qmk {

// Province id -> its definition row; a later row of the same id replaces
// the earlier one.
using ProvinceMap = NumberedOutput<ProvinceRecord>;

// Builds the record of one row (`columns` as written, `line_length` in bytes
// without the line break) and stores it under `id`, replacing an earlier one.
void extract_province_definitions(std::uint32_t id, std::uint32_t line, std::uint32_t line_length,
                                  std::span<const std::string_view> columns, const SharedStr& file,
                                  ProvinceMap& out);

// Every row of a definitions table whose first column is a province id.
void read_province_definitions(std::string_view text, std::string_view path_text, ProvinceMap& out);

}  // namespace qmk
