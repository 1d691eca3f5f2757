/*
 * Colours a parsed script by walking its syntax tree. classify_node and classify_value call each
 * other down the blocks and carry a Context that says which statement and container a node stands
 * in, since the same word can get another colour under another key. Words are matched against
 * fixed names, the game database entries and the lookup tables in TokenTables, in a fixed
 * precedence. push_range turns each tree range into a token on a single line in UTF-16 units. The
 * public functions either append raw tokens for one node or value, or walk a whole file and encode
 * the result.
 */
#include "features/semantic_tokens/script_tokens.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "data/game_lookups.h"
#include "extract/lookup_key.h"
#include "utils/ascii_case.h"

namespace qmk {
namespace {

using Word = std::optional<std::string_view>;

// Where a node stands: the key of its block's statement and the container,
// each with its database entry (looked up once per block).
struct Context {
  Word parent;
  // Null when there is no parent or the database has no entry for it; has_parameter accepts both.
  const HOI4Entity* parent_entity = nullptr;
  Word container;
  const HOI4Entity* container_entity = nullptr;
};

bool has_parameter(const HOI4Entity* entity, std::string_view name) {
  if (!entity) return false;
  if (entity->parameters.contains(lookup_key(name))) return true;
  // A second try in lower case, made only when the name has a capital letter and the first lookup
  // failed.
  return has_ascii_upper(name) && entity->parameters.contains(ascii_lower(name));
}

Context context_of(Word parent, Word container) {
  return {parent, parent ? find_entity(*parent) : nullptr, container, container ? find_entity(*container) : nullptr};
}

// Declared ahead because the two functions recurse into each other: a statement holds a value, and
// a block value holds nodes.
void classify_node(const AstNode& node, std::vector<RawSemanticToken>& tokens, const TokenTables& tables,
                   const ScriptTokenText& text, const Context& at);
void classify_value(const AstValue& value, const LineColRange& range, std::vector<RawSemanticToken>& tokens,
                    const TokenTables& tables, const ScriptTokenText& text, const Context& at);

// The length picks the one name worth comparing. The match is case-sensitive, so "Country_Event"
// is not an event key here.
bool is_event_key(std::string_view k) {
  switch (k.size()) {
    case 10: return k == "news_event";
    case 11: return k == "state_event";
    case 13: return k == "country_event";
    case 17: return k == "unit_leader_event";
    case 22: return k == "operative_leader_event";
    default: return false;
  }
}

template <std::size_t N>
bool is_one_of(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Without a key table no word is known, and the later tests in the callers decide.
bool is_known(const TokenTables& tables, std::string_view word) {
  return tables.known_keys && tables.known_keys->contains(lookup_key(word));
}

// Empty both when there is no table and when the word is not in it.
std::optional<IndexKind> kind_of(const TokenTables& tables, std::string_view word) {
  if (!tables.kind_table) return std::nullopt;
  const auto it = tables.kind_table->find(lookup_key(word));
  if (it == tables.kind_table->end()) return std::nullopt;
  return it->second;
}

// Appends one token over `range`, kept on its start line: a range that runs
// on to a later line, or over a line end, stops at the end of that line.
void push_range(std::vector<RawSemanticToken>& tokens, const ScriptTokenText& t, const LineColRange& range,
                TokenType type) {
  const auto& starts = t.lines.line_starts();
  // A range that starts past the last line gives no token.
  if (range.start_line >= starts.size()) return;
  const std::uint32_t n = t.lines.text_len();
  const std::uint32_t ls = starts[range.start_line];
  // Offsets are summed in 64 bits and then cut to the text length, so a large column cannot wrap
  // round to a small offset.
  const auto clamp = [&](std::uint64_t b) { return static_cast<std::uint32_t>(std::min<std::uint64_t>(n, b)); };
  const std::uint32_t a = clamp(std::uint64_t{ls} + range.start_col);
  // A range that ends on a later line first reaches to the end of the text; the steps below cut it
  // back to its first line end.
  std::uint32_t e = range.end_line == range.start_line ? clamp(std::uint64_t{ls} + range.end_col) : n;
  // The usual case: the start inside an ASCII line of a text whose lines all
  // end in line feeds, where bytes are UTF-16 units and the line's only line
  // feed ends the token.
  const std::uint32_t line_end = range.start_line + 1 < starts.size() ? starts[range.start_line + 1] - 1 : n;
  if (std::uint64_t{ls} + range.start_col <= line_end && !t.lines.has_lone_cr() &&
      t.lines.is_ascii_line(range.start_line)) {
    e = std::min(e, line_end);
    // The line's end still includes the "\r" of a "\r\n" pair, so the token is cut before it. The
    // flag spares this search in a text without any "\r".
    if (a < e && t.may_hold_carriage_return) {
      if (const void* cr = std::memchr(t.text.data() + a, '\r', e - a))
        e = static_cast<std::uint32_t>(static_cast<const char*>(cr) - t.text.data());
    }
    // Only columns of the text's first line are shifted; the length stays the same.
    const std::uint32_t shift = range.start_line == 0 ? t.first_line_shift : 0;
    push_token(tokens, range.start_line, range.start_col + shift, a < e ? e - a : 0, type);
    return;
  }
  if (a < e) {
    // Up to the first line end at or after the start.
    const char* from = t.text.data() + a;
    const std::size_t span = e - a;
    const void* lf = std::memchr(from, '\n', span);
    // The search for "\r" stops at the line feed found above, so a hit always comes first and
    // wins.
    const void* cr = std::memchr(from, '\r', lf ? static_cast<const char*>(lf) - from : span);
    if (cr) {
      e = a + static_cast<std::uint32_t>(static_cast<const char*>(cr) - from);
    } else if (lf) {
      e = a + static_cast<std::uint32_t>(static_cast<const char*>(lf) - from);
    }
  }
  // Converting an empty range at the start gives the protocol line and UTF-16 column. The protocol
  // also ends lines at a lone "\r", so the token and the shift test use the converted line, not
  // range.start_line.
  Position start = t.lines.to_lsp_range({range.start_line, range.start_col, range.start_line, range.start_col}).start;
  if (start.line == 0) start.character += t.first_line_shift;
  // Both counts are taken from the same line, so their difference is the token's length in UTF-16
  // units; an empty stretch gives 0.
  const std::uint32_t length =
      a < e ? t.lines.utf16_before_offset(e, range.start_line) - t.lines.utf16_before_offset(a, range.start_line) : 0;
  push_token(tokens, start.line, start.character, length, type);
}

// Colour of a statement key, if any.
std::optional<TokenType> key_type(std::string_view k, const Context& at, const TokenTables& tables) {
  const Word& parent = at.parent;
  // In order of precedence; each test runs only when the ones before failed.
  if (is_event_key(k)) return TokenType::Event;
  if (k == "option") return TokenType::Struct;
  if (is_scope_word(k)) return TokenType::MetaScope;
  // A parameter of the enclosing statement or container wins over the general keyword table, so a
  // word found in both becomes Property.
  if (has_parameter(at.parent_entity, k) || has_parameter(at.container_entity, k)) return TokenType::Property;
  const bool on_actions = equals_ignore_ascii_case(k, "on_actions");
  // Matches keys such as "on_startup" directly inside an on_actions block, whether or not the key
  // table knows them.
  const bool on_action = parent && equals_ignore_ascii_case(*parent, "on_actions") && k.size() >= 3 &&
                         equals_ignore_ascii_case(k.substr(0, 3), "on_");
  if (on_actions || on_action || is_known(tables, k)) return TokenType::Keyword;
  if (const auto kind = kind_of(tables, k)) return token_type_of_kind(*kind);
  if (parent) {
    // Reached only by keys that no table knows: directly under "ideas" or "idea_categories" they
    // are taken as type names.
    if (is_ideas_key(*parent)) return TokenType::Type;
    constexpr std::array<std::string_view, 3> kBranches = {"army", "navy", "civilian"};
    // In portraits = { army = { large = ... } } the first test colours "army" by its parent
    // "portraits", and the second colours "large" by its parent "army".
    if (*parent == "portraits" && is_one_of(k, kBranches)) return TokenType::Keyword;
    if (is_one_of(*parent, kBranches) && (k == "large" || k == "small")) return TokenType::Keyword;
  }
  if (k == "x" || k == "y") return TokenType::Parameter;
  // The key then gets no token, though its operator and value are still coloured.
  return std::nullopt;
}

// Colour of an unquoted scalar value.
TokenType scalar_type(std::string_view v, Word parent, const TokenTables& tables) {
  constexpr std::array<std::string_view, 4> kLocalisationParents = {"custom_description", "name", "desc", "text"};
  // Under these keys the value is usually text or a text key, so the index kinds and variable
  // prefixes below are not tried; scope words and known keys still are.
  const bool localisation = parent && is_one_of(*parent, kLocalisationParents);
  if (is_scope_word(v)) return TokenType::MetaScope;
  // Comes before the known-key test, so a category that is also a known key gets Enum and not
  // Keyword.
  if (parent && *parent == "technology_categories" && kind_of(tables, v) == IndexKind::TechnologyCategory)
    return TokenType::Enum;
  if (parent && equals_ignore_ascii_case(*parent, "search_filters")) return TokenType::EnumMember;
  if (is_known(tables, v)) return TokenType::Keyword;
  if (parent && *parent == "date") return TokenType::Number;
  if (!localisation) {
    if (const auto kind = kind_of(tables, v)) return token_type_of_kind(*kind);
    if (v.starts_with("var:") || v.starts_with("temp_var:")) return TokenType::Variable;
  }
  // In id = generic.1 the dot marks an event id, provided no table claimed the word earlier;
  // without a dot the value is String.
  if (parent && *parent == "id" && v.find('.') != std::string_view::npos) return TokenType::Event;
  return TokenType::String;
}

void classify_node(const AstNode& node, std::vector<RawSemanticToken>& tokens, const TokenTables& tables,
                   const ScriptTokenText& text, const Context& at) {
  if (const auto* comment = node.comment()) {
    push_range(tokens, text, comment->range, TokenType::Comment);
    return;
  }
  if (const auto* bare = node.bare_value()) {
    // A bare value has no key of its own, so it is coloured by the block it stands in, with the
    // context unchanged.
    classify_value(bare->value, bare->range, tokens, tables, text, at);
    return;
  }
  const auto& s = *node.statement();
  // Keys are stored as byte offsets, so `text.text` must be the very text that was parsed.
  const std::string_view key = text.text.substr(s.key_start, s.key_end - s.key_start);
  if (const auto type = key_type(key, at, tables)) push_range(tokens, text, s.key_range(), *type);
  push_range(tokens, text, s.op_range(), TokenType::Operator);
  // The key's entry is the parent entry of the nodes inside the value.
  Context inner{key, find_entity(key), std::nullopt, nullptr};
  // A container is remembered for its own nodes and for one block below them. With C a container
  // in C = { a = { b = { c = 1 } } }, "a" and "b" are checked against C's parameters. While "a" is
  // visited, parent and container are both C, so C is passed on; at "b" the parent is "a", the two
  // differ, and "c" no longer sees C.
  if (inner.parent_entity && inner.parent_entity->param_container) {
    inner.container = key;
    inner.container_entity = inner.parent_entity;
  } else if (at.parent && at.container && *at.parent == *at.container) {
    inner.container = at.container;
    inner.container_entity = at.container_entity;
  }
  classify_value(s.value, s.value_range, tokens, tables, text, inner);
}

void classify_value(const AstValue& value, const LineColRange& range, std::vector<RawSemanticToken>& tokens,
                    const TokenTables& tables, const ScriptTokenText& text, const Context& at) {
  switch (value.kind()) {
    case AstValue::Kind::Quoted: push_range(tokens, text, range, TokenType::String); return;
    case AstValue::Kind::Number: push_range(tokens, text, range, TokenType::Number); return;
    case AstValue::Kind::Bool: push_range(tokens, text, range, TokenType::Boolean); return;
    case AstValue::Kind::Block:
      // The children share the context made for the block's statement, which saves a database
      // lookup for each child. The braces get no token.
      for (const AstNode& child : value.block()->children) classify_node(child, tokens, tables, text, at);
      return;
    case AstValue::Kind::TaggedBlock: {
      const auto& tagged = *value.tagged_block();
      const std::uint32_t tag_length = tagged.tag_end - tagged.tag_start;
      // The tag opens the value, so its token starts at the value's start and is as long as the
      // tag: at column 8, a tag of three bytes covers columns 8 to 11.
      push_range(tokens, text, {range.start_line, range.start_col, range.start_line, range.start_col + tag_length},
                 TokenType::Keyword);
      for (const AstNode& child : tagged.children) classify_node(child, tokens, tables, text, at);
      return;
    }
    case AstValue::Kind::Scalar: {
      const auto& scalar = *value.scalar();
      // `at.parent` is the key this value was assigned to, or the enclosing block's key for a bare
      // value.
      const std::string_view word = text.text.substr(scalar.start, scalar.end - scalar.start);
      push_range(tokens, text, range, scalar_type(word, at.parent, tables));
      return;
    }
  }
}

}  // namespace

// Serves keys and values alike, so a name keeps one colour wherever the kind table decides it.
TokenType token_type_of_kind(IndexKind kind) {
  switch (kind) {
    case IndexKind::ScriptedTrigger:
    case IndexKind::ScriptedEffect:
    case IndexKind::ScriptedLocalisation:
    case IndexKind::LeaderAbility:
    case IndexKind::AdjacencyRule: return TokenType::Function;
    case IndexKind::Ideology:
    case IndexKind::SoundCategory:
    case IndexKind::DecisionCategory:
    case IndexKind::StateCategory:
    case IndexKind::TechnologyCategory: return TokenType::Enum;
    case IndexKind::SubIdeology:
    case IndexKind::TextColour:
    case IndexKind::Resource: return TokenType::EnumMember;
    case IndexKind::Trait:
    case IndexKind::Character:
    case IndexKind::Building: return TokenType::Struct;
    case IndexKind::Idea:
    case IndexKind::AiArea:
    case IndexKind::AiStrategyPlan:
    case IndexKind::Technology: return TokenType::Class;
    case IndexKind::Sprite:
    case IndexKind::CustomModifier:
    case IndexKind::MusicAsset:
    case IndexKind::MusicStation:
    case IndexKind::Song:
    case IndexKind::Sound:
    case IndexKind::SoundEffect:
    case IndexKind::SoundFalloff:
    case IndexKind::Portrait:
    case IndexKind::ModifierLocalisationKey: return TokenType::Property;
    case IndexKind::Event:
    case IndexKind::NationalFocus:
    case IndexKind::Achievement: return TokenType::Event;
    case IndexKind::Variable:
    case IndexKind::EventTarget: return TokenType::Variable;
    case IndexKind::LocalisationKey: return TokenType::String;
    // Kinds not listed above share this colour, so a new IndexKind gets Type without a compiler
    // warning until it is given a case.
    default: return TokenType::Type;
  }
}

// Matches whole words in any case, such as "ROOT" or "Prev"; a longer chain such as "prev.prev"
// fails the length test.
bool is_scope_word(std::string_view word) {
  if (word.size() != 4) return false;
  constexpr std::array<std::string_view, 4> kWords = {"from", "prev", "root", "this"};
  return std::any_of(kWords.begin(), kWords.end(), [&](std::string_view w) { return equals_ignore_ascii_case(word, w); });
}

// Exact lower-case match, unlike the "on_actions" test in key_type.
bool is_ideas_key(std::string_view key) { return key == "ideas" || key == "idea_categories"; }

// Appends to `tokens` without encoding them, so a caller can gather several nodes first. The
// caller names the surrounding statement and container, since the node does not know them.
void classify_script_tokens(const AstNode& node, std::vector<RawSemanticToken>& tokens, const TokenTables& tables,
                            const ScriptTokenText& text, Word parent, Word container) {
  classify_node(node, tokens, tables, text, context_of(parent, container));
}

// `parent` has to be the key the value belongs to: it decides a scalar's colour and, for a block,
// which parameters its keys are matched against.
void classify_script_value(const AstValue& value, const LineColRange& range, std::vector<RawSemanticToken>& tokens,
                           const TokenTables& tables, const ScriptTokenText& text, Word parent, Word container) {
  classify_value(value, range, tokens, tables, text, context_of(parent, container));
}

SemanticTokens script_semantic_tokens(const ParsedFile& parsed, const TokenTables& tables,
                                      std::uint32_t first_line_shift) {
  const std::string_view source = parsed.text_view();
  const LineIndex lines(source);
  // One search for "\r" over the whole text sets the flag that lets push_range skip its search in
  // each token.
  const ScriptTokenText text{source, lines, first_line_shift, source.find('\r') != std::string_view::npos};
  std::vector<RawSemanticToken> tokens;
  // Top-level nodes start with an empty context: no parent, no container and no entries.
  for (const AstNode& node : parsed.items) classify_node(node, tokens, tables, text, Context{});
  return encode_semantic_tokens(std::move(tokens));
}

SemanticTokens script_semantic_tokens_in_range(const ParsedFile& parsed, const TokenTables& tables,
                                               std::uint32_t first_line, std::uint32_t last_line,
                                               std::uint32_t first_line_shift) {
  const std::string_view source = parsed.text_view();
  const LineIndex lines(source);
  const ScriptTokenText text{source, lines, first_line_shift, source.find('\r') != std::string_view::npos};
  std::vector<RawSemanticToken> tokens;
  // Whole top-level items are kept or dropped, so an item that only touches the range is coloured
  // in full and tokens outside the range can be returned.
  for (const AstNode& node : parsed.items) {
    LineColRange span;
    if (const auto* s = node.statement()) {
      span = s->value_range;
    } else if (const auto* b = node.bare_value()) {
      span = b->range;
    } else {
      span = node.comment()->range;
    }
    // Tree ranges are converted first, because the requested lines are protocol lines.
    const Range on_screen = lines.to_lsp_range(span);
    if (on_screen.end.line < first_line || on_screen.start.line > last_line) continue;
    classify_node(node, tokens, tables, text, Context{});
  }
  return encode_semantic_tokens(std::move(tokens));
}

}  // namespace qmk
