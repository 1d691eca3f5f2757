#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "parser/map_config.h"

namespace qmk {

class Backend;

enum class DocumentKind { Localisation, MapData, Script };

// A map table or one of the map's fixed data files; `path` is a file path or a URI text.
bool is_map_data_file(std::string_view path, const MapConfig& config);

// The map configuration of the scan root that holds `path` (the first root
// when none does, "." when there are no roots).
MapConfig map_config_for_path(const Backend& backend, std::string_view path);

// The kind of an open document, decided by file_kind on its file key (on
// the URI text when it names no local file).
DocumentKind document_kind(const Backend& backend, std::string_view uri);

}  // namespace qmk
