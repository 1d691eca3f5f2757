#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "index/sharded_map.h"
#include "parser/ast.h"
#include "parser/loc_parser.h"

namespace qmk {

// A cached script parse: the shared tree and its syntax errors.
using ScriptParse = std::pair<std::shared_ptr<const ParsedFile>, std::vector<ParseError>>;

// The maps of the document store, keyed by the URI text exactly as the client sent it.
using DocumentMap = ShardedMap<std::string, std::string>;
using ParsedScriptMap = ShardedMap<std::string, ScriptParse>;
using ParsedLocMap = ShardedMap<std::string, std::shared_ptr<const LocFile>>;
using PendingValidationMap = ShardedMap<std::string, std::shared_ptr<std::stop_source>>;

// The text less one leading UTF-8 byte-order mark (only when longer than two bytes).
std::string_view strip_one_bom(std::string_view text);

// True when `parsed` was made from `stored_text` (its one leading mark aside).
bool parse_is_current(const ParsedFile& parsed, std::string_view stored_text);

}  // namespace qmk
