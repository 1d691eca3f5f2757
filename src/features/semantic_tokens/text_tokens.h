#pragma once

#include <optional>
#include <string_view>

#include "features/semantic_tokens/token_encoding.h"

namespace qmk {

// Tokens of a localisation text, read line by line; always an answer.
SemanticTokens loc_semantic_tokens(std::string_view text);

// Tokens of a ";"-separated map table; none when no line gives a token.
std::optional<SemanticTokens> csv_semantic_tokens(std::string_view text);

}  // namespace qmk
