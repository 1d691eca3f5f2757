/*
 * Manages the memory of syntax trees and reads texts, ranges and numbers out of their nodes. A
 * NodeList with a non-zero capacity owns its array; with capacity zero it is empty or a view of
 * nodes held elsewhere, such as in the blocks of a NodeStorage. Growing or copying a view turns it
 * into an owned list, while the storage frees its blocks itself. Scalars and keys are kept as byte
 * offsets, so the reading functions must be given the same text the tree was parsed from.
 */
#include "parser/ast.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <utility>

#include "utils/ascii_case.h"
#include "utils/numbers.h"
#include "utils/unicode.h"

namespace qmk {

// Trees of huge documents hold millions of nodes: keep a node within 96 bytes.
static_assert(sizeof(void*) != 8 || sizeof(AstNode) <= 96, "AstNode grew");

std::ostream& operator<<(std::ostream& os, const ParseMessage& m) { return os << m.view(); }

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

NodeList* child_list(AstNode& node) {
  AstValue* value = nullptr;
  if (auto* s = std::get_if<AstNode::Statement>(&node.data)) {
    value = &s->value;
  } else if (auto* b = std::get_if<AstNode::BareValue>(&node.data)) {
    value = &b->value;
  }
  return value != nullptr ? value->children() : nullptr;
}

AstNode* allocate_nodes(std::size_t n) { return static_cast<AstNode*>(::operator new(n * sizeof(AstNode))); }

// `n` is the number of nodes constructed, not the capacity: the rest of the array is raw memory
// and must not be destroyed.
void free_nodes(AstNode* nodes, std::size_t n) {
  std::destroy_n(nodes, n);
  ::operator delete(nodes);
}

}  // namespace

// The copy owns its nodes even when `other` is a view, so it does not depend on the storage behind
// `other`.
NodeList::NodeList(const NodeList& other) {
  if (other.size_ == 0) return;
  AstNode* nodes = allocate_nodes(other.size_);
  try {
    // On a throw this destroys the nodes it had built, which leaves just the raw memory to free.
    std::uninitialized_copy_n(other.data_, other.size_, nodes);
  } catch (...) {
    ::operator delete(nodes);
    throw;
  }
  data_ = nodes;
  size_ = capacity_ = other.size_;
}

NodeList& NodeList::operator=(const NodeList& other) {
  // Copying first leaves this list unchanged if the copy throws, and makes self-assignment
  // harmless.
  NodeList copy(other);
  swap(copy);
  return *this;
}

void NodeList::too_long() { throw std::length_error("node list too long"); }

void NodeList::grow(std::size_t n) {
  if (n > std::numeric_limits<std::uint32_t>::max()) too_long();
  // Room for one node gives 4, a fifth node gives 8, and a request for 20 at capacity 8 gives
  // exactly 20. The limit below keeps the doubled value within the 32-bit fields.
  std::size_t cap = std::max<std::size_t>({n, 4, std::size_t{capacity_} * 2});
  cap = std::min<std::size_t>(cap, std::numeric_limits<std::uint32_t>::max());
  AstNode* nodes = allocate_nodes(cap);
  if (capacity_ != 0) {
    // AstNode moves without throwing.
    for (std::uint32_t i = 0; i < size_; ++i) ::new (static_cast<void*>(nodes + i)) AstNode(std::move(data_[i]));
    free_nodes(data_, size_);
  } else {
    try {
      // A view's nodes belong to someone else, so they are copied, not moved, and the old array is
      // not freed.
      std::uninitialized_copy_n(data_, size_, nodes);
    } catch (...) {
      ::operator delete(nodes);
      throw;
    }
  }
  data_ = nodes;
  capacity_ = static_cast<std::uint32_t>(cap);
}

void NodeList::reserve(std::size_t n) {
  if (n > capacity_) grow(n);
}

void NodeList::push_back(AstNode&& node) { emplace_back(std::move(node)); }

void NodeList::release() {
  // Shallow trees are destroyed by plain recursion; below a fixed depth, every nested owned list
  // is moved onto an explicit stack before its parent is destroyed, so each node's own destructor
  // only meets empty lists.
  static thread_local unsigned depth = 0;
  // `depth` counts the release calls nested on this thread. In a chain of 1000 owned lists the
  // first 64 go by recursion and the loop below takes the rest.
  if (depth < 64) {
    ++depth;
    free_nodes(data_, size_);
    --depth;
    data_ = nullptr;
    size_ = capacity_ = 0;
    return;
  }
  std::vector<NodeList> stack;
  auto detach = [&stack](NodeList& list) {
    // A view has no nodes of its own to destroy, so their children must stay where they are.
    if (list.capacity_ == 0) return;
    for (AstNode& node : list) {
      NodeList* c = child_list(node);
      if (c != nullptr && c->capacity_ != 0) stack.push_back(std::move(*c));
    }
  };
  detach(*this);
  free_nodes(data_, size_);
  data_ = nullptr;
  size_ = capacity_ = 0;
  while (!stack.empty()) {
    NodeList level = std::move(stack.back());
    stack.pop_back();
    // `level` dies at the end of each pass with its children already on the stack, so its
    // destruction goes no deeper.
    detach(level);
  }
}

struct NodeStorage::Chunks {
  std::vector<AstNode*> blocks;
  std::vector<std::pair<AstNode*, AstNode*>> built;  // runs of nodes that may hold quoted texts

  // Node destructors do not run for these blocks, so the quoted texts are destroyed by hand, and
  // before the blocks holding them are freed.
  ~Chunks() {
    for (const auto& [begin, end] : built) {
      for (AstNode* n = begin; n != end; ++n) {
        // Only a quoted text owns memory: child lists here are views.
        AstValue* value = n->value();
        if (value == nullptr) continue;
        if (auto* q = std::get_if<AstValue::Quoted>(&value->data)) std::destroy_at(&q->text);
      }
    }
    for (AstNode* b : blocks) ::operator delete(b);
  }
};

// Copying a storage copies no nodes, since copied lists own theirs. Assigning drops the chunks
// held here, after which views into them dangle.
NodeStorage& NodeStorage::operator=(const NodeStorage& other) noexcept {
  if (this != &other) chunks_.reset();
  return *this;
}

NodeStorage::NodeStorage() noexcept = default;
NodeStorage::NodeStorage(const NodeStorage&) noexcept {}
NodeStorage::NodeStorage(NodeStorage&& other) noexcept = default;
NodeStorage& NodeStorage::operator=(NodeStorage&& other) noexcept = default;
NodeStorage::~NodeStorage() = default;

AstNode* NodeStorage::allocate(std::size_t n) {
  if (!chunks_) chunks_ = std::make_unique<Chunks>();
  Chunks& c = *chunks_;
  // Reserved before the nodes are allocated, so the push_back below cannot throw and leak the new
  // block. Eight full entries grow to at least 24.
  if (c.blocks.size() == c.blocks.capacity()) c.blocks.reserve(2 * c.blocks.size() + 8);
  // keep_texts is noexcept and must not reallocate; this leaves it room for one run per block.
  if (c.built.capacity() < c.blocks.capacity()) c.built.reserve(c.blocks.capacity());  // for keep_texts
  AstNode* out = allocate_nodes(n);
  c.blocks.push_back(out);
  return out;
}

// Frees the memory without destroying nodes, and the last block takes the freed one's place. A run
// passed to keep_texts must not be released, because ~Chunks walks it later.
void NodeStorage::release(AstNode* nodes) noexcept {
  auto& blocks = chunks_->blocks;
  for (std::size_t i = blocks.size(); i-- > 0;) {
    if (blocks[i] != nodes) continue;
    blocks[i] = blocks.back();
    blocks.pop_back();
    ::operator delete(nodes);
    return;
  }
}

void NodeStorage::keep_texts(AstNode* begin, AstNode* end) noexcept {
  if (begin != end) chunks_->built.emplace_back(begin, end);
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

// A statement reaches from the start of its key to the end of its value. What is neither a
// statement nor a bare value is taken to be a comment.
LineColRange AstNode::range() const {
  if (const auto* s = statement())
    return {s->key_range().start_line, s->key_range().start_col, s->value_range.end_line, s->value_range.end_col};
  if (const auto* b = bare_value()) return b->range;
  return comment()->range;
}

bool syntax_finding_applies(const ParseError& error, std::string_view path) {
  if (!error.interface_accepts) return true;
  const std::size_t dot = path.rfind('.');
  // Cut at the last dot of the whole path, so "a.gui/b" gives ".gui/b", which matches neither
  // extension, and the finding applies.
  const std::string_view extension = dot == std::string_view::npos ? std::string_view() : path.substr(dot);
  return !equals_ignore_ascii_case(extension, ".gui") && !equals_ignore_ascii_case(extension, ".gfx");
}

std::string_view ParsedFile::key(const AstNode::Statement& s) const {
  return checked_slice(text_view(), s.key_start, s.key_end);
}

LineColRange span_range(std::string_view text, const Span& span) {
  const std::size_t offset = static_cast<std::size_t>(span.offset);
  // The search starts one byte before the span, so a newline at the offset itself is not taken for
  // the line's start. Offset 0 is handled apart because the subtraction would wrap.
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
  // The bounds are tested first, so the boundary checks see only offsets within the text. A slice
  // that would cut a multi-byte character throws as well.
  if (start > end || end > text.size() || !is_char_boundary(text, static_cast<std::size_t>(start)) ||
      !is_char_boundary(text, static_cast<std::size_t>(end)))
    throw std::logic_error("syntax tree span outside its text");
  return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

// Gives nothing for numbers, booleans and blocks.
std::optional<std::string_view> value_text(const AstValue& value, std::string_view text) {
  if (const auto* s = value.scalar()) return checked_slice(text, s->start, s->end);
  if (const auto* q = value.quoted()) return std::string_view(q->text);
  return std::nullopt;
}

std::optional<double> value_as_f64(const AstValue& value, std::string_view text) {
  if (const auto* n = value.number()) return n->value;
  if (const auto* b = value.boolean()) return b->value ? 1.0 : 0.0;
  // Quoted text is parsed here too, whereas value_as_i32 gives nothing for quoted texts and
  // booleans.
  if (auto t = value_text(value, text)) return parse_f64(*t);
  return std::nullopt;
}

std::optional<std::int32_t> value_as_i32(const AstValue& value, std::string_view text) {
  if (const auto* n = value.number()) return saturating_f64_to_i32(n->value);
  if (const auto* s = value.scalar()) return parse_i32(checked_slice(text, s->start, s->end));
  return std::nullopt;
}

}  // namespace qmk
