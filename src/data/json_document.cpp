/*
 * Parses JSON with the event interface of nlohmann::json and stores the values as a flat pre-order
 * node list. CountingIterator updates a byte counter as the lexer reads, and TreeBuilder copies
 * that counter into each node when an event arrives. A stack of open containers lets the builder
 * fill in `end` once a subtree is complete.
 */
#include "data/json_document.h"

#include <fmt/format.h>

#include <iterator>
#include <nlohmann/json.hpp>
#include <utility>

namespace qmk {

namespace {

using Kind = JsonNode::Kind;

// Byte iterator that records how much of the text the lexer has read.
class CountingIterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  CountingIterator() = default;
  CountingIterator(const char* at, const char* base, std::size_t* consumed)
      : at_(at), base_(base), consumed_(consumed) {}

  // Counts on reading, not on advancing: reading the byte at index 0 sets the counter to 1. Copies
  // of the iterator share one counter through the pointer.
  reference operator*() const {
    *consumed_ = static_cast<std::size_t>(at_ - base_) + 1;
    return *at_;
  }
  CountingIterator& operator++() {
    ++at_;
    return *this;
  }
  CountingIterator operator++(int) {
    CountingIterator old = *this;
    ++at_;
    return old;
  }
  bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

 private:
  const char* at_ = nullptr;
  const char* base_ = nullptr;
  std::size_t* consumed_ = nullptr;
};

// Receives the parser's events in text order; returning true continues the parse and false stops
// it.
class TreeBuilder {
 public:
  TreeBuilder(std::string_view text, const std::size_t& consumed, JsonDocument& out)
      : text_(text), consumed_(consumed), out_(out) {}

  bool null() {
    add(Kind::Null);
    return true;
  }
  bool boolean(bool value) {
    add(Kind::Boolean).boolean = value;
    return true;
  }
  // The parser sends integers written with a minus sign here, "-0" included; others go to
  // number_unsigned.
  bool number_integer(std::int64_t value) {
    add_number(Kind::Negative).negative_value = value;
    return true;
  }
  bool number_unsigned(std::uint64_t value) {
    add_number(Kind::Unsigned).unsigned_value = value;
    return true;
  }
  // Integers too large for 64 bits also arrive here. The written text is kept and the double
  // ignored.
  bool number_float(double, const std::string& written) {
    add_number(Kind::Float).text = written;
    return true;
  }
  bool string(std::string& value) {
    add(Kind::String).text = std::move(value);
    return true;
  }
  bool binary(nlohmann::json::binary_t&) { return false; }
  bool start_object(std::size_t) {
    open(Kind::Object);
    return true;
  }
  // A key arrives before its value, so it waits here until add() attaches it.
  bool key(std::string& name) {
    pending_key_ = std::move(name);
    return true;
  }
  bool end_object() {
    close();
    return true;
  }
  bool start_array(std::size_t) {
    open(Kind::Array);
    return true;
  }
  bool end_array() {
    close();
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& ex) {
    // The library's text reads "[json.exception...] parse error at ...: <what>".
    std::string_view what = ex.what();
    if (const auto colon = what.find(": "); colon != std::string_view::npos) what.remove_prefix(colon + 2);
    error_ = fmt::format("{} at {}", what, describe_json_position(text_, consumed_));
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  JsonNode& add(Kind kind) {
    JsonNode& node = out_.nodes.emplace_back();
    node.kind = kind;
    node.key = std::move(pending_key_);
    // A moved-from string has no guaranteed content; clearing it keeps array elements from
    // inheriting a key.
    pending_key_.clear();
    node.offset = consumed_;
    node.end_offset = consumed_;
    // Already right for a scalar; close() corrects it for a container.
    node.end = static_cast<std::uint32_t>(out_.nodes.size());
    if (open_.empty()) out_.end_offset = consumed_;
    return node;
  }
  // The lexer reads one byte past a number unless the text ends there.
  JsonNode& add_number(Kind kind) {
    JsonNode& node = add(kind);
    const std::size_t end = node.offset;
    // In "12," the counter stands at 3 and byte 2 is a comma, so the number ends at 2. In a text
    // that is just "12" the last byte read is a digit and the offset stays.
    if (end > 0 && !is_number_byte(text_[end - 1])) {
      node.offset = node.end_offset = end - 1;
      if (open_.empty()) out_.end_offset = end - 1;
    }
    return node;
  }
  static bool is_number_byte(char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.' || c == 'e' || c == 'E';
  }
  void open(Kind kind) {
    add(kind);
    // An index stays valid when the vector grows, where a pointer would not.
    open_.push_back(static_cast<std::uint32_t>(out_.nodes.size() - 1));
  }
  void close() {
    JsonNode& node = out_.nodes[open_.back()];
    open_.pop_back();
    // The list now ends with the last descendant: for [1,2] the root's `end` goes from 1 to 3.
    node.end = static_cast<std::uint32_t>(out_.nodes.size());
    node.end_offset = consumed_;
    if (open_.empty()) out_.end_offset = consumed_;
  }

  std::string_view text_;
  const std::size_t& consumed_;
  JsonDocument& out_;
  // Containers not yet closed, innermost last.
  std::vector<std::uint32_t> open_;
  std::string pending_key_;
  std::string error_;
};

}  // namespace

JsonRead read_json_document(std::string_view text) {
  JsonRead result;
  JsonDocument doc;
  std::size_t consumed = 0;
  TreeBuilder builder(text, consumed, doc);
  const char* base = text.data();
  CountingIterator first(base, base, &consumed);
  CountingIterator last(base + text.size(), base, &consumed);
  // Non-strict mode stops after the first value instead of rejecting what follows.
  const bool ok = nlohmann::json::sax_parse(first, last, &builder, nlohmann::json::input_format_t::json,
                                            /*strict=*/false);
  if (!ok) {
    result.error = builder.error().empty() ? "invalid JSON" : builder.error();
    return result;
  }
  result.document = std::move(doc);
  return result;
}

std::string describe_json_position(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  std::size_t line = 1;
  std::size_t line_start = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return fmt::format("line {} column {}", line, offset - line_start);
}

}  // namespace qmk
