#include "features/symbols/document_symbols.h"

#include <array>
#include <string>
#include <utility>

#include "utils/numbers.h"

namespace qmk {
namespace {

struct KeyKind {
  std::string_view key;
  SymbolKind kind;
};

// Order matters only between equal keys, where the first entry wins. Positions are stored in eight
// bits by the buckets, so the table must stay within 256 entries.
constexpr std::array kKeyKinds = {
    KeyKind{"id", SymbolKind::Key},
    KeyKind{"tag", SymbolKind::Key},
    KeyKind{"name", SymbolKind::Key},
    KeyKind{"desc", SymbolKind::String},
    KeyKind{"text", SymbolKind::String},
    KeyKind{"type", SymbolKind::String},
    KeyKind{"title", SymbolKind::String},
    KeyKind{"sound_effect", SymbolKind::String},
    KeyKind{"cost", SymbolKind::Number},
    KeyKind{"skill", SymbolKind::Number},
    KeyKind{"value", SymbolKind::Number},
    KeyKind{"duration", SymbolKind::Number},
    KeyKind{"cooldown", SymbolKind::Number},
    KeyKind{"attack_skill", SymbolKind::Number},
    KeyKind{"defense_skill", SymbolKind::Number},
    KeyKind{"planning_skill", SymbolKind::Number},
    KeyKind{"logistics_skill", SymbolKind::Number},
    KeyKind{"maneuvering_skill", SymbolKind::Number},
    KeyKind{"coordination_skill", SymbolKind::Number},
    KeyKind{"idea", SymbolKind::Class},
    KeyKind{"ideas", SymbolKind::Class},
    KeyKind{"country", SymbolKind::Class},
    KeyKind{"theorist", SymbolKind::Class},
    KeyKind{"air_chief", SymbolKind::Class},
    KeyKind{"army_chief", SymbolKind::Class},
    KeyKind{"navy_chief", SymbolKind::Class},
    KeyKind{"high_command", SymbolKind::Class},
    KeyKind{"political_advisor", SymbolKind::Class},
    KeyKind{"tank_manufacturer", SymbolKind::Class},
    KeyKind{"naval_manufacturer", SymbolKind::Class},
    KeyKind{"industrial_concern", SymbolKind::Class},
    KeyKind{"aircraft_manufacturer", SymbolKind::Class},
    KeyKind{"materiel_manufacturer", SymbolKind::Class},
    KeyKind{"focus", SymbolKind::Namespace},
    KeyKind{"focus_tree", SymbolKind::Namespace},
    KeyKind{"shared_focus", SymbolKind::Namespace},
    KeyKind{"state", SymbolKind::Object},
    KeyKind{"history", SymbolKind::Object},
    KeyKind{"manpower", SymbolKind::Object},
    KeyKind{"provinces", SymbolKind::Object},
    KeyKind{"victory_points", SymbolKind::Object},
    KeyKind{"major", SymbolKind::Boolean},
    KeyKind{"hidden", SymbolKind::Boolean},
    KeyKind{"cancelable", SymbolKind::Boolean},
    KeyKind{"fire_only_once", SymbolKind::Boolean},
    KeyKind{"is_triggered_only", SymbolKind::Boolean},
    KeyKind{"option", SymbolKind::EnumMember},
    KeyKind{"ability", SymbolKind::Method},
    KeyKind{"modifier", SymbolKind::Property},
    KeyKind{"equipment_bonus", SymbolKind::Property},
    KeyKind{"hidden_modifier", SymbolKind::Property},
    KeyKind{"targeted_modifier", SymbolKind::Property},
    KeyKind{"buildings", SymbolKind::Module},
    KeyKind{"technology", SymbolKind::Interface},
    KeyKind{"technologies", SymbolKind::Interface},
    KeyKind{"characters", SymbolKind::Struct},
    KeyKind{"create_operative", SymbolKind::Struct},
    KeyKind{"create_navy_leader", SymbolKind::Struct},
    KeyKind{"create_field_marshal", SymbolKind::Struct},
    KeyKind{"create_corps_commander", SymbolKind::Struct},
    KeyKind{"scripted_effect", SymbolKind::Function},
    KeyKind{"scripted_trigger", SymbolKind::Function},
    KeyKind{"news_event", SymbolKind::Event},
    KeyKind{"state_event", SymbolKind::Event},
    KeyKind{"country_event", SymbolKind::Event},
    KeyKind{"unit_leader_event", SymbolKind::Event},
};

// Longest key of the table plus one: keys are bucketed by length.
constexpr std::size_t kLongestKey = 23;

// Row n of `entries` holds the table positions of the keys of n bytes, of which the first
// `counts[n]` are filled. A length can have at most 16 keys.
struct KindBuckets {
  std::array<std::array<std::uint8_t, 16>, kLongestKey> entries{};
  std::array<std::uint8_t, kLongestKey> counts{};
};

// Runs at compile time, so a key too long for the rows or a seventeenth key of one length stops
// the build instead of writing out of bounds.
constexpr KindBuckets make_buckets() {
  KindBuckets b;
  for (std::size_t i = 0; i < kKeyKinds.size(); ++i) {
    const std::size_t n = kKeyKinds[i].key.size();
    // "id" is entry 0 and has two bytes, so it lands in entries[2][0] and counts[2] becomes 1.
    b.entries[n][b.counts[n]++] = static_cast<std::uint8_t>(i);
  }
  return b;
}

constexpr KindBuckets kBuckets = make_buckets();

SymbolKind kind_of_key(std::string_view key) {
  // Must come before the bucket lookup: a longer key would index past `counts`. The longest key,
  // "create_corps_commander", has 22 bytes and still passes.
  if (key.size() >= kLongestKey) return SymbolKind::Field;
  const std::size_t n = key.size();
  for (std::size_t i = 0; i < kBuckets.counts[n]; ++i) {
    const KeyKind& entry = kKeyKinds[kBuckets.entries[n][i]];
    if (entry.key == key) return entry.kind;
  }
  return SymbolKind::Field;
}

bool is_event_key(std::string_view key) {
  return key == "news_event" || key == "state_event" || key == "country_event" || key == "unit_leader_event";
}

// The offsets belong to the text the parse was made from; passing the editor's text with its
// byte-order mark would cut the key three bytes off.
std::string_view key_text(const AstStatement& s, std::string_view text) {
  return text.substr(s.key_start, s.key_end - s.key_start);
}

std::string_view scalar_text(const AstScalar& s, std::string_view text) {
  return text.substr(s.start, s.end - s.start);
}

// The text of the first child statement `key = <scalar or quoted>`.
std::optional<std::string_view> child_text(const NodeList& children, std::string_view key, std::string_view text) {
  for (const AstNode& child : children) {
    const AstStatement* s = child.statement();
    if (!s || key_text(*s, text) != key) continue;
    // A child with the right key but another kind of value, such as a number or a block, does not
    // end the search; a later child of the same key can still answer. The result is a view, so it
    // must be used while the tree and the text are alive.
    if (const AstScalar* scalar = s->value.scalar()) return scalar_text(*scalar, text);
    if (const AstQuoted* quoted = s->value.quoted()) return std::string_view(quoted->text);
  }
  return std::nullopt;
}

std::optional<std::string> value_detail(const AstValue& value, std::string_view text) {
  if (const AstScalar* scalar = value.scalar()) return std::string(scalar_text(*scalar, text));
  if (const AstNumber* number = value.number()) return format_f64(number->value);
  if (const AstBool* boolean = value.boolean()) return std::string(boolean->value ? "true" : "false");
  if (const AstBlock* block = value.block()) {
    if (block->children.empty()) return std::string("{ }");
    // Counts all direct child nodes, including bare scalars that get no symbol of their own, so
    // the number can exceed the nested symbols shown.
    return "{ " + std::to_string(block->children.size()) + " items }";
  }
  return std::nullopt;
}

// Adds the child that tells equal keys apart: `option = { name = a.1 }` becomes "option (a.1)" and
// `focus = { id = b }` becomes "focus (b)". When the value is no block or the child is missing,
// the plain key remains.
std::string statement_name(std::string_view key, const AstValue& value, std::string_view text) {
  const AstBlock* block = value.block();
  if (key == "option") {
    if (block)
      if (auto name = child_text(block->children, "name", text)) return "option (" + std::string(*name) + ")";
    return "option";
  }
  if (key == "focus" || key == "shared_focus" || is_event_key(key)) {
    if (block)
      if (auto id = child_text(block->children, "id", text))
        return std::string(key) + " (" + std::string(*id) + ")";
  }
  return std::string(key);
}

std::optional<std::string> statement_detail(std::string_view key, const AstValue& value, std::string_view text) {
  if (const AstBlock* block = value.block()) {
    if (key == "focus" || key == "shared_focus") {
      for (const AstNode& child : block->children) {
        const AstStatement* s = child.statement();
        if (!s || key_text(*s, text) != "cost") continue;
        // A cost that is not a number is passed over. If no child gives one, control falls through
        // to the general detail at the end, so the focus shows its item count.
        if (const AstNumber* number = s->value.number()) return "cost: " + format_f64(number->value);
      }
    } else if (is_event_key(key)) {
      if (auto title = child_text(block->children, "title", text)) return "title: " + std::string(*title);
    }
  }
  return value_detail(value, text);
}

// Recursion runs from node() to statement() or bare_value(), then through children() back to
// node(), so the depth follows the nesting of the blocks. The text and the line index are only
// referred to and must outlive the object.
class Outline {
 public:
  Outline(std::string_view text, const LineIndex& lines, std::uint32_t shift) : text_(text), lines_(lines), shift_(shift) {}

  std::optional<DocumentSymbol> node(const AstNode& node) const {
    if (const AstStatement* s = node.statement()) return statement(*s);
    if (const AstBareValue* bare = node.bare_value()) return bare_value(*bare);
    return std::nullopt;
  }

  std::vector<DocumentSymbol> children(const NodeList* list) const {
    std::vector<DocumentSymbol> out;
    if (!list) return out;
    // Nodes without a symbol leave no gap, so positions in the result do not match positions in
    // the node list.
    for (const AstNode& child : *list)
      if (auto symbol = node(child)) out.push_back(std::move(*symbol));
    return out;
  }

 private:
  Range convert(LineColRange range) const {
    if (range.start_line == 0) range.start_col += shift_;
    if (range.end_line == 0) range.end_col += shift_;
    return lines_.to_lsp_range(range);
  }

  std::optional<DocumentSymbol> statement(const AstStatement& s) const {
    const std::string_view key = key_text(s, text_);
    DocumentSymbol out;
    out.kind = kind_of_key(key);
    out.name = statement_name(key, s.value, text_);
    out.detail = statement_detail(key, s.value, text_);
    // Only a plain block is opened; a statement with any other value stays a leaf.
    if (s.value.block()) out.children = children(s.value.children());
    // Spans from the key to the end of the value, while the selection below covers the key alone.
    // The protocol requires the selection to lie inside the full range.
    out.range = convert(LineColRange{s.key_range().start_line, s.key_range().start_col, s.value_range.end_line,
                                     s.value_range.end_col});
    out.selection_range = convert(s.key_range());
    return out;
  }

  std::optional<DocumentSymbol> bare_value(const AstBareValue& bare) const {
    DocumentSymbol out;
    if (bare.value.block()) {
      out.name = "{ ... }";
    } else if (const AstTaggedBlock* tagged = bare.value.tagged_block()) {
      out.name = std::string(text_.substr(tagged->tag_start, tagged->tag_end - tagged->tag_start)) + " { ... }";
    } else {
      // A bare scalar, such as an entry of a plain list, gets no symbol.
      return std::nullopt;
    }
    out.kind = SymbolKind::Constructor;
    out.children = children(bare.value.children());
    out.range = convert(bare.range);
    // There is no key to select, so the whole block serves as the selection.
    out.selection_range = out.range;
    return out;
  }

  std::string_view text_;
  const LineIndex& lines_;
  std::uint32_t shift_;
};

}  // namespace

std::optional<DocumentSymbol> document_symbol_for_node(const AstNode& node, std::string_view text,
                                                       const LineIndex& lines, std::uint32_t first_line_shift) {
  return Outline(text, lines, first_line_shift).node(node);
}

std::vector<DocumentSymbol> build_document_symbols(const ParsedFile& parsed, std::string_view document_text) {
  const std::string_view text = parsed.text_view();
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  // The size is compared first, so texts of unequal length are told apart without comparing their
  // content. All three tests together prove that the two texts differ by the mark only.
  const bool behind_bom = document_text.size() == text.size() + kBom.size() && document_text.starts_with(kBom) &&
                          document_text.substr(kBom.size()) == text;
  const LineIndex lines(behind_bom ? document_text : text);
  // Behind a mark, the tree's column 0 on the first line is byte 3 of the editor's line. The mark
  // is three bytes in UTF-8 but one UTF-16 unit.
  return Outline(text, lines, behind_bom ? static_cast<std::uint32_t>(kBom.size()) : 0).children(&parsed.items);
}

}  // namespace qmk
