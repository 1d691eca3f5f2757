/*
 * Chooses a completion context from the document's URI and gathers the answer for the cursor.
 * compute_completions lets the localisation and adjacency table contexts settle a request alone,
 * from the stored text. The adjacency rules file and audio files come next and fall through to
 * script_context when they have nothing to offer. Those later contexts share one parse per
 * request. Columns arrive as UTF-16 units and become byte columns before text or spans are
 * compared with them.
 */
#include "features/completion/completion_request.h"

#include <algorithm>

#include "data/game_lookups.h"
#include "features/completion/cursor_queries.h"
#include "features/completion/item_lists.h"
#include "index/scope_resolution.h"
#include "utils/ascii_case.h"
#include "utils/line_index.h"
#include "utils/file_extension.h"
#include "utils/text_lines.h"

namespace qmk {
namespace {

// The protocol line `line` of a text, its line end left out.
std::optional<std::string_view> protocol_line(std::string_view text, std::uint32_t line) {
  // The reader has no random access here, so each call walks from the first line. A line number
  // past the end of the text runs the loop out and gives none.
  ProtocolLineReader reader(text);
  std::string_view current;
  for (std::uint32_t k = 0; reader.next(current); ++k)
    if (k == line) return current;
  return std::nullopt;
}

// Byte offset in `line` of a UTF-16 column; a column past the end gives the
// line's length.
std::size_t byte_column(std::string_view line, std::uint32_t character) {
  const std::vector<std::uint32_t> table = utf16_offsets(line);
  // The clamp to the table's last entry keeps an overlong column from being looked up beyond the
  // table.
  return utf16_to_byte_offset(table, std::min(character, table.back()));
}

std::optional<CompletionAnswer> answer(std::vector<CompletionItem> items) {
  return CompletionAnswer{std::move(items), nullptr, nullptr};
}

std::optional<CompletionAnswer> localisation_context(const CompletionRequest& rq) {
  if (!rq.text) return std::nullopt;
  const auto line = protocol_line(*rq.text, rq.position.line);
  if (!line) return std::nullopt;
  const std::string_view prefix = line->substr(0, byte_column(*line, rq.position.character));
  // The cursor is inside brackets when the last "[" before it has no "]" after it. In
  // "[ROOT.GetName] and [" the last "[" is at 19 and the last "]" at 13, so items are offered;
  // with the cursor right after the first "]" nothing is.
  const std::size_t open = prefix.rfind('[');
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = prefix.rfind(']');
  if (close != std::string_view::npos && close > open) return std::nullopt;
  return answer(localisation_bracket_items(rq.index));
}

std::optional<CompletionAnswer> adjacency_table_context(const CompletionRequest& rq) {
  if (!rq.text) return std::nullopt;
  const auto line = protocol_line(*rq.text, rq.position.line);
  if (!line) return std::nullopt;
  const std::size_t c = byte_column(*line, rq.position.character);
  std::size_t start = 0;
  // Counts fields from 0 up to the one that holds the cursor. Both ends count, so a cursor just
  // before a ";" belongs to the field on its left: in "1;2", column 1 is in field 0 and column 2
  // in field 1. Only field 8, the ninth, gets items.
  for (std::size_t field = 0;; ++field) {
    const std::size_t semi = line->find(';', start);
    const std::size_t end = semi == std::string_view::npos ? line->size() : semi;
    if (start <= c && c <= end) {
      if (field == 8) return answer(adjacency_rule_items(rq.index));
      return std::nullopt;
    }
    if (semi == std::string_view::npos) return std::nullopt;
    start = semi + 1;
  }
}

// The parse's position: on line 0 of a text that starts with a byte-order
// mark the client counts the mark, which the parse does not hold.
Position parse_position(const CompletionRequest& rq) {
  Position p = rq.position;
  // The column is unsigned, so 0 has to stay 0 instead of wrapping round.
  if (p.line == 0 && rq.text && has_bom(*rq.text)) p.character = p.character > 0 ? p.character - 1 : 0;
  return p;
}

// The key of the statement whose value holds the cursor: none outside every
// value; the outer none when there is no parse.
std::optional<std::optional<std::string>> top_level_key(const CompletionRequest& rq, const ParsedFile* file) {
  // Callers must tell the two nones apart: the outer one means no parse and skips the special file
  // contexts, the inner one means the cursor is outside every value. The key found is that of the
  // innermost statement at whatever depth, lower-cased because the item lists compare it exactly.
  if (!file) return std::nullopt;
  const std::string_view text = file->text_view();
  const Position p = parse_position(rq);
  const auto [line, column] = position_to_byte_column(text, p.line, p.character);
  for (const AstNode& node : file->items)
    if (auto key = key_at_position(node, line, column, text)) return std::optional<std::string>(ascii_lower(*key));
  // Returning std::nullopt here would give the outer none and be read as a missing parse.
  return std::optional<std::string>();
}

bool is_transparent_block(std::string_view key) {
  const auto& types = GAME_DATA->transparent_block_types;
  return std::any_of(types.begin(), types.end(), [&](const std::string& t) { return equals_ignore_ascii_case(t, key); });
}

const HOI4Entity* parameter_entity(const std::vector<std::string>& keys) {
  // The keys come innermost first, so the nearest block with parameters wins. A block type listed
  // as transparent ends the search unless it has parameters itself, so its contents never get the
  // parameters of a block further out.
  for (const std::string& key : keys) {
    if (const HOI4Entity* entity = find_entity(key); entity && !entity->parameters.empty()) return entity;
    if (is_transparent_block(key)) return nullptr;
  }
  return nullptr;
}

CompletionAnswer script_context(const CompletionRequest& rq, const ParsedFile* file) {
  CompletionAnswer out;
  Scope innermost = Scope::Global;
  if (file) {
    // Both block queries below take this protocol position and turn it into byte columns
    // themselves.
    const Position p = parse_position(rq);
    const EntryScopeContext ctx{rq.uri, &rq.index.event_targets, &rq.index.characters, &rq.index.achievements,
                                false, false};
    const BlockPath path = enclosing_block_path(*file, p.line, p.character, root_scope_for_path(rq.uri), ctx);
    // These two keys settle the answer alone: returning early leaves the scope items and indexed
    // names unset. The colour test looks for "color" anywhere in the key and in any case, so a key
    // such as "Map_Color" passes.
    if (path.key) {
      if (equals_ignore_ascii_case(*path.key, "search_filters")) {
        out.items = focus_filter_items(rq.index);
        return out;
      }
      if (ascii_lower(*path.key).find("color") != std::string::npos) {
        out.items = colour_format_items();
        return out;
      }
    }
    if (const HOI4Entity* entity = parameter_entity(enclosing_block_key(*file, p.line, p.character)))
      out.items = parameter_items(*entity);
    // The scopes run from the root inwards, so the last one is the scope around the cursor.
    // Without a parse the answer falls back to the global scope.
    if (!path.scopes.empty()) innermost = path.scopes.back();
  }
  out.scope_items = scope_completion_items(completion_scope(innermost));
  out.symbols = rq.symbols;
  return out;
}

}  // namespace

Scope completion_scope(Scope innermost) {
  // Scopes without a list of their own are mapped to the one whose triggers and effects apply; the
  // others stand for themselves.
  switch (innermost) {
    case Scope::FocusTree:
    case Scope::NationalFocus:
    case Scope::Technologies: return Scope::Country;
    case Scope::OnActions:
    case Scope::Unknown: return Scope::Global;
    default: return innermost;
  }
}

std::optional<CompletionAnswer> compute_completions(const CompletionRequest& rq) {
  const std::string_view uri = rq.uri;
  if (is_localisation_path(uri)) return localisation_context(rq);
  // The emptiness test matters because every URI ends with an empty text, which would send all
  // remaining documents to the table context.
  if (!rq.adjacencies_file.empty() && uri.ends_with(rq.adjacencies_file)) return adjacency_table_context(rq);

  std::shared_ptr<const ParsedFile> parse;
  bool parsed = false;
  // The flag is kept apart from the pointer so that a null parse is not asked for again. The
  // shared pointer lives to the end of the function, which keeps the returned raw pointer valid
  // for each context that uses it.
  const auto parse_once = [&]() -> const ParsedFile* {
    if (!parsed && rq.parse) parse = rq.parse();
    parsed = true;
    return parse.get();
  };

  if (uri.ends_with("adjacency_rules.txt")) {
    if (const auto key = top_level_key(rq, parse_once())) {
      auto items = adjacency_rules_file_items(*key ? &**key : nullptr);
      if (!items.empty()) return answer(std::move(items));
    }
  }

  // An .asset file counts as both music and sound, so outside every block it offers the top-level
  // keys of both.
  const bool asset = uri.ends_with(".asset");
  const bool music = asset || uri.find("/music/") != std::string_view::npos;
  const bool sound = asset || uri.find("/sound/") != std::string_view::npos;
  if (music || sound) {
    if (const auto key = top_level_key(rq, parse_once())) {
      auto items = *key ? audio_block_items(**key, asset) : audio_top_level_items(music, sound, asset);
      // An empty list means the key is unknown to this file type, and the request goes on to the
      // script context.
      if (!items.empty()) return answer(std::move(items));
    }
  }

  return script_context(rq, parse_once());
}

}  // namespace qmk
