/*
 * Computes semantic tokens from one request's snapshot of the document texts and turns them into
 * the handler's answer. The overloads without a snapshot take one first and forward to those with
 * it. Localisation and CSV texts are tokenized whole and then cut to the requested lines, while a
 * script goes through its parse and has a range variant of its own.
 */
#include "lsp/semantic_tokens_handler.h"


#include "features/semantic_tokens/script_tokens.h"
#include "features/semantic_tokens/text_tokens.h"
#include "index/derived_tables.h"
#include "lsp/backend.h"
#include "lsp/document_store.h"
#include "utils/file_extension.h"
#include "utils/text_lines.h"

namespace qmk {
namespace {

// The numbers go straight into the answer's text, not through JSON values.
HandlerResult tokens_json(const std::optional<SemanticTokens>& tokens) {
  // Having no tokens answers null, which differs from a token list that is empty.
  if (!tokens) return Json(nullptr);
  return JsonText(semantic_tokens_json(*tokens));
}

}  // namespace

std::optional<SemanticTokens> compute_semantic_tokens(Backend& backend, std::string_view uri,
                                                      std::optional<std::pair<std::uint32_t, std::uint32_t>> lines) {
  // The temporary state lives until the end of this full expression, so it outlasts the call that
  // reads it.
  return compute_semantic_tokens(backend, *take_sent_state(backend), uri, lines);
}

std::optional<SemanticTokens> compute_semantic_tokens(Backend& backend, const SentState& sent, std::string_view uri,
                                                      std::optional<std::pair<std::uint32_t, std::uint32_t>> lines) {
  const DocumentText stored = sent.text(uri);
  const auto narrowed = [&](SemanticTokens tokens) {
    return lines ? tokens_in_range(tokens, lines->first, lines->second) : std::move(tokens);
  };
  if (is_localisation_path(uri)) {
    if (!stored) return std::nullopt;
    return narrowed(loc_semantic_tokens(*stored));
  }
  if (uri.ends_with(".csv")) {
    if (!stored) return std::nullopt;
    auto tokens = csv_semantic_tokens(*stored);
    if (!tokens) return std::nullopt;
    return narrowed(std::move(*tokens));
  }
  // A missing text is not turned away here as in the branches above: the parse result decides,
  // which is why the shift below checks `stored` again.
  const auto parse = parse_of_text(backend, uri, stored);
  if (!parse || !parse->first) return std::nullopt;
  // The parse dropped a leading byte-order mark, which the editor counts as
  // one unit of the first line.
  const std::uint32_t shift = stored && has_bom(*stored) ? 1 : 0;
  const auto [known_keys, kind_table] = load_token_tables(backend);
  const TokenTables tables{known_keys, kind_table};
  if (lines) return script_semantic_tokens_in_range(*parse->first, tables, lines->first, lines->second, shift);
  return script_semantic_tokens(*parse->first, tables, shift);
}

HandlerResult semantic_tokens_full(Backend& backend, std::string_view uri) {
  return semantic_tokens_full(backend, *take_sent_state(backend), uri);
}

HandlerResult semantic_tokens_full(Backend& backend, const SentState& sent, std::string_view uri) {
  // Held until the return, so it spans both the computation and the writing of the tokens.
  PendingTask counted(backend);
  return tokens_json(compute_semantic_tokens(backend, sent, uri, std::nullopt));
}

HandlerResult semantic_tokens_range(Backend& backend, std::string_view uri, const Range& range) {
  return semantic_tokens_range(backend, *take_sent_state(backend), uri, range);
}

HandlerResult semantic_tokens_range(Backend& backend, const SentState& sent, std::string_view uri,
                                    const Range& range) {
  PendingTask counted(backend);
  return tokens_json(compute_semantic_tokens(backend, sent, uri, std::pair{range.start.line, range.end.line}));
}

}  // namespace qmk
