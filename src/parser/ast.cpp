#include "parser/ast.h"

#include <stdexcept>

#include "utils/numbers.h"
#include "utils/unicode.h"

namespace qmk {

std::string_view operator_text(Operator op) {
  switch (op) {
    case Operator::Eq: return "=";
    case Operator::Lt: return "<";
    case Operator::Gt: return ">";
    case Operator::Ne: return "!=";
    case Operator::Le: return "<=";
    case Operator::Ge: return ">=";
  }
  return "=";
}

namespace {

std::vector<AstNode>* child_vec(AstNode& node) {
  AstValue* value = nullptr;
  if (auto* s = std::get_if<AstNode::Statement>(&node.data)) {
    value = &s->value;
  } else if (auto* b = std::get_if<AstNode::BareValue>(&node.data)) {
    value = &b->value;
  }
  if (value == nullptr) return nullptr;
  NodeList* list = value->children();
  return list != nullptr ? &list->vec() : nullptr;
}

}  // namespace

NodeList::~NodeList() {
  // Shallow trees are destroyed by plain recursion; below a fixed depth, every nested list is
  // moved onto an explicit stack before it is destroyed, so each node's own destructor only meets
  // empty lists.
  static thread_local unsigned depth = 0;
  if (depth < 64) {
    ++depth;
    nodes_.clear();
    --depth;
    return;
  }
  bool nested = false;
  for (AstNode& node : nodes_) {
    const auto* c = child_vec(node);
    if (c != nullptr && !c->empty()) {
      nested = true;
      break;
    }
  }
  if (!nested) return;
  std::vector<std::vector<AstNode>> stack;
  stack.push_back(std::move(nodes_));
  while (!stack.empty()) {
    std::vector<AstNode> level = std::move(stack.back());
    stack.pop_back();
    for (AstNode& node : level) {
      auto* c = child_vec(node);
      if (c != nullptr && !c->empty()) stack.push_back(std::move(*c));
    }
  }
}

const NodeList* AstValue::children() const {
  if (const auto* b = block()) return &b->children;
  if (const auto* t = tagged_block()) return &t->children;
  return nullptr;
}

NodeList* AstValue::children() {
  if (auto* b = std::get_if<Block>(&data)) return &b->children;
  if (auto* t = std::get_if<TaggedBlock>(&data)) return &t->children;
  return nullptr;
}

const AstValue* AstNode::value() const {
  if (const auto* s = statement()) return &s->value;
  if (const auto* b = bare_value()) return &b->value;
  return nullptr;
}

LineColRange AstNode::range() const {
  if (const auto* s = statement())
    return {s->key_range.start_line, s->key_range.start_col, s->value_range.end_line, s->value_range.end_col};
  if (const auto* b = bare_value()) return b->range;
  return comment()->range;
}

std::string_view ParsedFile::key(const AstNode::Statement& s) const {
  return checked_slice(text_view(), s.key_start, s.key_end);
}

LineColRange span_range(std::string_view text, const Span& span) {
  const std::size_t offset = static_cast<std::size_t>(span.offset);
  const std::size_t before = offset == 0 ? std::string_view::npos : text.rfind('\n', offset - 1);
  const auto start_col = static_cast<std::uint32_t>(before == std::string_view::npos ? offset : offset - before - 1);
  const std::string_view piece = text.substr(offset, static_cast<std::size_t>(span.length));
  std::uint32_t newlines = 0;
  std::size_t last_nl = std::string_view::npos;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (piece[i] == '\n') {
      ++newlines;
      last_nl = i;
    }
  }
  LineColRange r;
  r.start_line = span.line - 1;
  r.start_col = start_col;
  r.end_line = r.start_line + newlines;
  r.end_col = newlines == 0 ? start_col + static_cast<std::uint32_t>(piece.size())
                            : static_cast<std::uint32_t>(piece.size() - last_nl - 1);
  return r;
}

std::string_view checked_slice(std::string_view text, std::uint64_t start, std::uint64_t end) {
  if (start > end || end > text.size() || !is_char_boundary(text, static_cast<std::size_t>(start)) ||
      !is_char_boundary(text, static_cast<std::size_t>(end)))
    throw std::logic_error("syntax tree span outside its text");
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

std::optional<std::string_view> value_text(const AstValue& value, std::string_view text) {
  if (const auto* s = value.scalar()) return checked_slice(text, s->start, s->end);
  if (const auto* q = value.quoted()) return std::string_view(q->text);
  return std::nullopt;
}

std::optional<double> value_as_f64(const AstValue& value, std::string_view text) {
  if (const auto* n = value.number()) return n->value;
  if (const auto* b = value.boolean()) return b->value ? 1.0 : 0.0;
  if (auto t = value_text(value, text)) return parse_f64(*t);
  return std::nullopt;
}

std::optional<std::int32_t> value_as_i32(const AstValue& value, std::string_view text) {
  if (const auto* n = value.number()) return saturating_f64_to_i32(n->value);
  if (const auto* s = value.scalar()) return parse_i32(checked_slice(text, s->start, s->end));
  return std::nullopt;
}

}  // namespace qmk
