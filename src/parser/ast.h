#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "parser/line_col_range.h"

namespace qmk {

// Comparison operator of a statement.
enum class Operator : std::uint8_t { Eq = 0, Lt = 1, Gt = 2, Ne = 3, Le = 4, Ge = 5 };

// Token of an operator ("=", "<", ">", "!=", "<=", ">=").
std::string_view operator_text(Operator op);

struct AstNode;

// Children of a block; destroying a deep tree does not recurse.
class NodeList {
 public:
  using iterator = std::vector<AstNode>::iterator;
  using const_iterator = std::vector<AstNode>::const_iterator;

  NodeList();
  NodeList(const NodeList&);
  NodeList(NodeList&&) noexcept;
  NodeList& operator=(const NodeList&);
  NodeList& operator=(NodeList&&) noexcept;
  ~NodeList();

  iterator begin();
  iterator end();
  const_iterator begin() const;
  const_iterator end() const;
  std::size_t size() const;
  bool empty() const;
  const AstNode& operator[](std::size_t i) const;
  AstNode& operator[](std::size_t i);
  const AstNode& front() const;
  const AstNode& back() const;
  void reserve(std::size_t n);
  void push_back(AstNode&& node);
  template <typename... Args>
  AstNode& emplace_back(Args&&... args);
  std::vector<AstNode>& vec() { return nodes_; }
  const std::vector<AstNode>& vec() const { return nodes_; }

 private:
  std::vector<AstNode> nodes_;
};

// Unquoted token: byte span [start, end) of the file's text.
struct AstScalar {
  std::uint64_t start = 0;
  std::uint64_t end = 0;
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
  std::uint64_t tag_start = 0;
  std::uint64_t tag_end = 0;
  LineColRange brace_range;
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
  std::uint64_t key_start = 0;  // a quoted key's span includes both quotes
  std::uint64_t key_end = 0;
  LineColRange key_range;
  LineColRange op_range;
  Operator op = Operator::Eq;
};
// A value standing alone.
struct AstBareValue {
  AstValue value;
  LineColRange range;
};
// "#" comment: text span after the "#" up to the line end (before "\r" or "\n").
struct AstComment {
  std::uint64_t text_start = 0;
  std::uint64_t text_end = 0;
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
  const AstValue* value() const;
  // Range of the whole item: key to end of value, the value, or the comment.
  LineColRange range() const;
};

inline NodeList::NodeList() = default;
inline NodeList::NodeList(const NodeList&) = default;
inline NodeList::NodeList(NodeList&&) noexcept = default;
inline NodeList& NodeList::operator=(const NodeList&) = default;
inline NodeList& NodeList::operator=(NodeList&&) noexcept = default;
inline NodeList::iterator NodeList::begin() { return nodes_.begin(); }
inline NodeList::iterator NodeList::end() { return nodes_.end(); }
inline NodeList::const_iterator NodeList::begin() const { return nodes_.begin(); }
inline NodeList::const_iterator NodeList::end() const { return nodes_.end(); }
inline std::size_t NodeList::size() const { return nodes_.size(); }
inline bool NodeList::empty() const { return nodes_.empty(); }
inline const AstNode& NodeList::operator[](std::size_t i) const { return nodes_[i]; }
inline AstNode& NodeList::operator[](std::size_t i) { return nodes_[i]; }
inline const AstNode& NodeList::front() const { return nodes_.front(); }
inline const AstNode& NodeList::back() const { return nodes_.back(); }
inline void NodeList::reserve(std::size_t n) { nodes_.reserve(n); }
inline void NodeList::push_back(AstNode&& node) { nodes_.push_back(std::move(node)); }
template <typename... Args>
AstNode& NodeList::emplace_back(Args&&... args) {
  return nodes_.emplace_back(std::forward<Args>(args)...);
}

// One syntax finding.
struct ParseError {
  std::string message;
  LineColRange range;
  friend bool operator==(const ParseError&, const ParseError&) = default;
};

// The result of parsing one script text.
struct ParsedFile {
  NodeList items;
  std::shared_ptr<const std::string> text;  // input without a leading byte-order mark
  bool unclosed = false;
  std::vector<ParseError> errors;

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
