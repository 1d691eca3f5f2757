#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "data/known_keys.h"
#include "features/semantic_tokens/token_encoding.h"
#include "index/derived_tables.h"
#include "index/index_kind.h"
#include "parser/ast.h"
#include "utils/line_index.h"

namespace qmk {

// The two snapshots a script colouring reads; a null handle counts as empty.
struct TokenTables {
  std::shared_ptr<const KnownKeys> known_keys;
  std::shared_ptr<const KindTable> kind_table;
};

// The text that tree ranges point into, its line index and the UTF-16 units
// standing before it on the document's first line (a byte-order mark that
// the parse dropped).
struct ScriptTokenText {
  std::string_view text;
  const LineIndex& lines;
  std::uint32_t first_line_shift = 0;
  // False only when the text holds no carriage return, which spares each
  // token the search for one.
  bool may_hold_carriage_return = true;
};

// Colour of the names of an index kind.
TokenType token_type_of_kind(IndexKind kind);

// "from", "prev", "root" or "this" in any ASCII case.
bool is_scope_word(std::string_view word);
// "ideas" or "idea_categories".
bool is_ideas_key(std::string_view key);

// Appends the tokens of one node and of everything inside it. `parent` is the
// key of the statement whose block holds the node, `container` the key of an
// enclosing statement whose entity lists the keys below it as parameters.
void classify_script_tokens(const AstNode& node, std::vector<RawSemanticToken>& tokens, const TokenTables& tables,
                            const ScriptTokenText& text, std::optional<std::string_view> parent,
                            std::optional<std::string_view> container);

// Appends the tokens of one value (at `range`) and recurses into blocks.
void classify_script_value(const AstValue& value, const LineColRange& range, std::vector<RawSemanticToken>& tokens,
                           const TokenTables& tables, const ScriptTokenText& text,
                           std::optional<std::string_view> parent, std::optional<std::string_view> container);

// The tokens of a whole parse. `first_line_shift` as in ScriptTokenText.
SemanticTokens script_semantic_tokens(const ParsedFile& parsed, const TokenTables& tables,
                                      std::uint32_t first_line_shift = 0);

// The tokens of the top-level nodes whose span touches protocol lines
// [first_line, last_line]; such a node gives all its tokens.
SemanticTokens script_semantic_tokens_in_range(const ParsedFile& parsed, const TokenTables& tables,
                                               std::uint32_t first_line, std::uint32_t last_line,
                                               std::uint32_t first_line_shift = 0);

}  // namespace qmk
