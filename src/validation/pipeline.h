#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "index/document_identity.h"
#include "index/document_maps.h"
#include "parser/map_config.h"
#include "protocol/diagnostic_codes.h"
#include "protocol/protocol_types.h"
#include "utils/stop_check.h"
#include "validation/validation_settings.h"

namespace qmk {

struct SymbolIndex;

// The shared handles one validation runs on. The maps are the document
// store's own, so later changes to them are seen; the settings and the scan
// roots are fixed when it is made.
struct ValidationContext {
  std::shared_ptr<SymbolIndex> symbol_index;
  std::shared_ptr<DocumentMap> documents;
  std::shared_ptr<ParsedScriptMap> parsed_scripts;
  std::shared_ptr<ParsedLocMap> parsed_loc_files;
  ValidationSettings settings;
  std::shared_ptr<const std::vector<std::string>> scan_roots;
  // Polled by the long loops of the checks: a validation whose result is no
  // longer wanted ends with WorkStopped.
  StopCheck stop = {};
};

// Every diagnostic of one file, given its identity and its full text. Runs on
// a scan-pool thread. Throws WorkStopped when the context's stop check says so.
std::vector<Diagnostic> validate_content(const ValidationContext& context, const DocumentIdentity& document,
                                         std::string_view text);
// The same for a document known only by its URI text as the client sent it.
std::vector<Diagnostic> validate_content(const ValidationContext& context, std::string_view uri,
                                         std::string_view text);

// True when validation reads the file as map data or a table (the map's
// building, unit-stack, supply, railway, weather and adjacency files, the
// province definitions, any ".csv" file), not as a script or localisation.
bool is_map_data_file(const DocumentIdentity& document, const MapConfig& map_config);

// True for a text file that is prose, not script: a ".txt" file directly in
// a mod's or the game's root (changelog.txt, description.txt), the credits
// screen's interface/credits.txt, or a ".txt" file outside the folders the
// game reads script from (tools/readme.txt).
bool is_prose_text(const DocumentIdentity& document, const std::vector<std::string>& roots);

// True for a ".yml" file (any letter case) that lies in no localisation
// folder (any letter case) of its root, nor below a root inside one: no
// localisation the game reads, so validation makes no finding for it.
bool is_stray_yml(const DocumentIdentity& document);

// The code and severity a syntax finding is reported with, read from the start
// of its message: QMK6000 to QMK6004, else QMK001.
CodedSeverity syntax_finding_code(std::string_view message);

// The cached parse of an open script document, or a parse of its stored
// text (then cached); none when the document is neither cached nor open.
std::optional<ScriptParse> get_or_parse_in_context(const ValidationContext& context, std::string_view uri);

// Parses `text` and stores the result under `uri`, replacing an earlier entry.
ScriptParse parse_and_cache_script(const ValidationContext& context, std::string_view uri, std::string_view text);

}  // namespace qmk
