#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "utils/line_col_range.h"
#include "parser/parse_message.h"

namespace qmk {

// Comparison operator of a statement.
enum class Operator : std::uint8_t { Eq = 0, Lt = 1, Gt = 2, Ne = 3, Le = 4, Ge = 5 };

// Token of an operator ("=", "<", ">", "!=", "<=", ">=").
std::string_view operator_text(Operator op);

struct AstNode;

// Children of a block. A parsed tree's lists view nodes held by its file's NodeStorage, which never
// destroys them one by one: change a parsed tree below its top level only in copies. A list built
// by hand (or copied) owns its nodes. Destroying a deep owned tree does not recurse.
class NodeList {
 public:
  using iterator = AstNode*;
  using const_iterator = const AstNode*;

  NodeList() = default;
  NodeList(const NodeList& other);  // deep: the copy owns its nodes
  NodeList(NodeList&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)) {}
  NodeList& operator=(const NodeList& other);
  NodeList& operator=(NodeList&& other) noexcept {
    NodeList taken(std::move(other));
    swap(taken);
    return *this;
  }
  ~NodeList() {
    if (capacity_ != 0) release();
  }

  // List of `n` nodes at `nodes`, kept alive by their owner.
  static NodeList view(AstNode* nodes, std::size_t n) {
    if (n > UINT32_MAX) too_long();
    NodeList list;
    list.data_ = n == 0 ? nullptr : nodes;
    list.size_ = static_cast<std::uint32_t>(n);
    return list;
  }

  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const AstNode& operator[](std::size_t i) const;
  AstNode& operator[](std::size_t i);
  const AstNode& front() const;
  const AstNode& back() const;
  void reserve(std::size_t n);
  void push_back(AstNode&& node);
  template <typename... Args>
  AstNode& emplace_back(Args&&... args);
  std::span<AstNode> vec();
  std::span<const AstNode> vec() const;

 private:
  // Switches to an owned buffer of at least `n` nodes; the nodes move (owned) or are copied (viewed).
  void grow(std::size_t n);
  void swap(NodeList& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }
  // Destroys and frees an owned buffer.
  void release();
  [[noreturn]] static void too_long();

  AstNode* data_ = nullptr;
  std::uint32_t size_ = 0;
  std::uint32_t capacity_ = 0;  // 0 unless the list owns its buffer
};

// Unquoted token: byte span [start, end) of the file's text.
struct AstScalar {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
};
// Quoted string with its escapes resolved.
struct AstQuoted {
  std::string text;
};
// Finite decimal number.
struct AstNumber {
  double value = 0;
};
// "yes" or "no".
struct AstBool {
  bool value = false;
};
// "{" items "}".
struct AstBlock {
  NodeList children;
};
// A word followed by a block, such as rgb { 1 2 3 }.
struct AstTaggedBlock {
  NodeList children;
  std::uint32_t tag_start = 0;
  std::uint32_t tag_end = 0;
  // Where the "{" starts; the block ends where the value does.
  std::uint32_t brace_line = 0;
  std::uint32_t brace_col = 0;

  // From the "{" to the end of the block; `value_range` is the range of the value holding it.
  LineColRange brace_range(const LineColRange& value_range) const {
    return {brace_line, brace_col, value_range.end_line, value_range.end_col};
  }
};

// The value of a statement or a bare value.
struct AstValue {
  enum class Kind : std::uint8_t { Scalar, Quoted, Number, Bool, Block, TaggedBlock };
  using Scalar = AstScalar;
  using Quoted = AstQuoted;
  using Number = AstNumber;
  using Bool = AstBool;
  using Block = AstBlock;
  using TaggedBlock = AstTaggedBlock;

  std::variant<Scalar, Quoted, Number, Bool, Block, TaggedBlock> data;

  Kind kind() const { return static_cast<Kind>(data.index()); }
  const Scalar* scalar() const { return std::get_if<Scalar>(&data); }
  const Quoted* quoted() const { return std::get_if<Quoted>(&data); }
  const Number* number() const { return std::get_if<Number>(&data); }
  const Bool* boolean() const { return std::get_if<Bool>(&data); }
  const Block* block() const { return std::get_if<Block>(&data); }
  const TaggedBlock* tagged_block() const { return std::get_if<TaggedBlock>(&data); }
  // Children of a Block or TaggedBlock; null for the other kinds.
  const NodeList* children() const;
  NodeList* children();
};

// key op value
struct AstStatement {
  AstValue value;
  LineColRange value_range;
  std::uint32_t key_start = 0;  // a quoted key's span includes both quotes
  std::uint32_t key_end = 0;
  // Where the key starts and ends; only a quoted key spans lines, so its end
  // line is kept as a count of the lines it crosses (a node of a huge tree is smaller).
  std::uint32_t key_line = 0;
  std::uint32_t key_col = 0;
  std::uint32_t key_end_col = 0;
  // Where the operator starts; it is one token on one line, so its range
  // follows from its length.
  std::uint32_t op_line = 0;
  std::uint32_t op_col = 0;
  Operator op = Operator::Eq;
  std::uint16_t key_lines = 0;  // line feeds inside the key, at most 65535

  LineColRange key_range() const { return {key_line, key_col, key_line + key_lines, key_end_col}; }
  void set_key_range(const LineColRange& range) {
    key_line = range.start_line;
    key_col = range.start_col;
    key_end_col = range.end_col;
    const std::uint32_t crossed = range.end_line > range.start_line ? range.end_line - range.start_line : 0;
    key_lines = static_cast<std::uint16_t>(crossed < 0xFFFF ? crossed : 0xFFFF);
  }

  LineColRange op_range() const {
    const std::uint32_t length = op == Operator::Eq || op == Operator::Lt || op == Operator::Gt ? 1 : 2;
    return {op_line, op_col, op_line, op_col + length};
  }
};
// A value standing alone.
struct AstBareValue {
  AstValue value;
  LineColRange range;
};
// "#" comment: text span after the "#" up to the line feed (a carriage return before it dropped).
struct AstComment {
  std::uint32_t text_start = 0;
  std::uint32_t text_end = 0;
  LineColRange range;
};

// One item of a block or of the top level.
struct AstNode {
  enum class Kind : std::uint8_t { Statement, BareValue, Comment };
  using Statement = AstStatement;
  using BareValue = AstBareValue;
  using Comment = AstComment;

  std::variant<Statement, BareValue, Comment> data;

  Kind kind() const { return static_cast<Kind>(data.index()); }
  const Statement* statement() const { return std::get_if<Statement>(&data); }
  const BareValue* bare_value() const { return std::get_if<BareValue>(&data); }
  const Comment* comment() const { return std::get_if<Comment>(&data); }
  // Value of a Statement or BareValue; null for a comment.
  const AstValue* value() const {
    if (const auto* s = statement()) return &s->value;
    if (const auto* b = bare_value()) return &b->value;
    return nullptr;
  }
  AstValue* value() { return const_cast<AstValue*>(std::as_const(*this).value()); }
  // Range of the whole item: key to end of value, the value, or the comment.
  LineColRange range() const;
};

inline NodeList::iterator NodeList::begin() { return data_; }
inline NodeList::iterator NodeList::end() { return data_ + size_; }
inline NodeList::const_iterator NodeList::begin() const { return data_; }
inline NodeList::const_iterator NodeList::end() const { return data_ + size_; }
inline const AstNode& NodeList::operator[](std::size_t i) const { return data_[i]; }
inline AstNode& NodeList::operator[](std::size_t i) { return data_[i]; }
inline const AstNode& NodeList::front() const { return data_[0]; }
inline const AstNode& NodeList::back() const { return data_[size_ - 1]; }
inline std::span<AstNode> NodeList::vec() { return {data_, size_}; }
inline std::span<const AstNode> NodeList::vec() const { return {data_, size_}; }
template <typename... Args>
AstNode& NodeList::emplace_back(Args&&... args) {
  if (size_ >= capacity_) {  // full, or a view
    // Built first, in case an argument refers to a node of this list.
    AstNode node(std::forward<Args>(args)...);
    grow(size_ + 1);
    return *::new (static_cast<void*>(data_ + size_++)) AstNode(std::move(node));
  }
  return *::new (static_cast<void*>(data_ + size_++)) AstNode(std::forward<Args>(args)...);
}

// Memory of the nodes of a parsed tree: chunks freed at once, nodes never destroyed one by one.
class NodeStorage {
 public:
  NodeStorage() noexcept;
  // A copied tree owns its nodes, so a copy of the storage holds nothing.
  NodeStorage(const NodeStorage&) noexcept;
  NodeStorage& operator=(const NodeStorage&) noexcept;
  NodeStorage(NodeStorage&&) noexcept;
  NodeStorage& operator=(NodeStorage&&) noexcept;
  ~NodeStorage();

  // Uninitialized room for `n` nodes, freed with the storage.
  AstNode* allocate(std::size_t n);
  // Marks nodes [begin, end) of one allocation as built: their quoted texts are destroyed with the
  // storage. Called at most once per allocation, so it never allocates.
  void keep_texts(AstNode* begin, AstNode* end) noexcept;
  // Frees an allocation none of whose nodes is in use.
  void release(AstNode* nodes) noexcept;

 private:
  struct Chunks;
  std::unique_ptr<Chunks> chunks_;
};

// One syntax finding.
struct ParseError {
  ParseMessage message;
  LineColRange range;
  // What the reader of interface files (.gui, .gfx) accepts: a stray ";" or "`" after an item, a
  // number written with a leading dot.
  bool interface_accepts = false;
  friend bool operator==(const ParseError&, const ParseError&) = default;
};

// Whether `error` is a fault in the file at `path` (a path or URI): the interface files' reader
// accepts what some findings report.
bool syntax_finding_applies(const ParseError& error, std::string_view path);

// The result of parsing one script text.
struct ParsedFile {
  NodeList items;
  std::shared_ptr<const std::string> text;  // input without a leading byte-order mark
  bool unclosed = false;
  std::vector<ParseError> errors;
  NodeStorage storage;  // nodes of `items`

  std::string_view text_view() const { return text ? std::string_view(*text) : std::string_view(); }
  // Key text of a statement (quotes of a quoted key included).
  std::string_view key(const AstNode::Statement& s) const;
};

// A located piece of input: byte offset, byte length and the 1-based line of its start.
struct Span {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;
  std::uint32_t line = 1;
};

// Range of a located span of `text`.
LineColRange span_range(std::string_view text, const Span& span);

// Bytes [start, end) of the text; throws std::logic_error when the span is out of range or off a
// character boundary.
std::string_view checked_slice(std::string_view text, std::uint64_t start, std::uint64_t end);

// Scalar: its slice of the text; Quoted: its text; others: none.
std::optional<std::string_view> value_text(const AstValue& value, std::string_view text);

// Scalar/Quoted read as a double (inf, infinity, nan allowed); Number; Bool 1.0 or 0.0; blocks: none.
std::optional<double> value_as_f64(const AstValue& value, std::string_view text);

// Number truncated and saturated; Scalar read as a decimal integer that fits; others: none.
std::optional<std::int32_t> value_as_i32(const AstValue& value, std::string_view text);

}  // namespace qmk
