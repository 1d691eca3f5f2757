#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

#include "features/semantic_tokens/token_encoding.h"
#include "lsp/jsonrpc.h"
#include "protocol/protocol_types.h"

namespace qmk {

class Backend;
struct SentState;

// The tokens of an open document, chosen by its URI's ending (".yml"
// localisation, ".csv" map table, anything else script); none when the
// document is not open or a table has no token. With `lines`, only the
// protocol lines [first, second] (whole top-level statements of a script).
std::optional<SemanticTokens> compute_semantic_tokens(Backend& backend, std::string_view uri,
                                                      std::optional<std::pair<std::uint32_t, std::uint32_t>> lines);
// The same on the documents' texts as a request's state holds them.
std::optional<SemanticTokens> compute_semantic_tokens(Backend& backend, const SentState& sent, std::string_view uri,
                                                      std::optional<std::pair<std::uint32_t, std::uint32_t>> lines);

// textDocument/semanticTokens/full and /range: {"data": [...]} or null.
HandlerResult semantic_tokens_full(Backend& backend, std::string_view uri);
HandlerResult semantic_tokens_range(Backend& backend, std::string_view uri, const Range& range);
HandlerResult semantic_tokens_full(Backend& backend, const SentState& sent, std::string_view uri);
HandlerResult semantic_tokens_range(Backend& backend, const SentState& sent, std::string_view uri,
                                    const Range& range);

}  // namespace qmk
