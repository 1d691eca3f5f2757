#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parser/ast.h"

namespace qmk::grammar {

// An input position: byte offset, 0-based line and the offset where that line starts.
struct Pos {
  std::size_t off = 0;
  std::uint32_t line = 0;
  std::size_t line_start = 0;

  Pos() = default;
  // Field by field: a block copy that reads a field just stored stalls on store forwarding.
  Pos(const Pos& o) : off(o.off), line(o.line), line_start(o.line_start) {}
  Pos& operator=(const Pos& o) {
    off = o.off;
    line = o.line;
    line_start = o.line_start;
    return *this;
  }
  std::uint32_t col() const { return static_cast<std::uint32_t>(off - line_start); }
};

// True for the word characters of the script syntax (ASCII table, Unicode letters and numbers,
// three typographic quotes).
bool is_word_char(char32_t c);

// The recursive-descent rules over one text. A rule returns false without consuming anything when
// it does not match.
class Grammar {
 public:
  // `text` must be followed by a NUL byte, as the data of a std::string is. Nodes are built in
  // `storage`, which must outlive the grammar.
  Grammar(std::string_view text, NodeStorage& storage);
  ~Grammar();
  Grammar(const Grammar&) = delete;
  Grammar& operator=(const Grammar&) = delete;

  std::string_view text() const { return text_; }

  // One item at `p` (top level when depth is 0); on success `rest` is the position after it.
  bool parse_statement(const Pos& p, std::uint32_t depth, AstNode& out, Pos& rest);

  // Parses the top-level item at `p` and keeps it; false when none starts there.
  bool parse_top_item(const Pos& p, Pos& rest);
  // The kept top-level items.
  NodeList take_top_items();

  // Consumes space, tab, carriage return and line feed.
  void skip_white(Pos& p) const {
    if (p.off >= n_ || !is_white_byte(s_[p.off])) return;
    if (s_[p.off] == ' ' && !is_white_byte(s_[p.off + 1])) {
      ++p.off;  // a lone space, the common case
      return;
    }
    skip_white_run(p);
  }
  void skip_blanks_and_comments(Pos& p) const {
    if (p.off >= n_) return;
    const char c = s_[p.off];
    if (c == ' ' && !is_white_byte(s_[p.off + 1]) && s_[p.off + 1] != '#') {
      ++p.off;
      return;
    }
    if (is_white_byte(c) || c == '#') skip_blanks_run(p);
  }

  // Range reported for a syntax error at `p`: up to 20 characters of its line, at least one column.
  LineColRange error_range(const Pos& p) const;

  // Moves `p` forward to `offset`, counting line feeds.
  void advance_to(Pos& p, std::size_t offset) const;

  // A position where an item could not be read. A stray separator is a ";" or "`" right after an
  // item (or "{") and before the end of its line, a comment or a "}": only that byte is skipped.
  struct Failure {
    Pos at;
    bool stray_separator = false;
  };
  // Failures in text order: inside blocks, where the grammar skipped the rest of the line (or the
  // stray separator), and at the top level, as the driver notes them.
  const std::vector<Failure>& failures() const { return failures_; }
  void note_failure(const Pos& p, bool stray_separator = false) { failures_.push_back({p, stray_separator}); }
  // True when a stray separator stands at `p`, an item having ended at `item_end`.
  bool stray_separator_at(const Pos& p, std::size_t item_end) const;

  // Position of the first "{" that was refused for being nested too deep, if any.
  const std::optional<Pos>& too_deep() const { return too_deep_; }

  // False while every item read so far leaves the raw-text passes nothing to report: set by a
  // repeated "=", a value run on by other bytes, a word or "+" number starting with ".", a block
  // closed by the end of the text. Alternatives tried and dropped may set it too.
  bool raw_findings_possible() const { return raw_findings_possible_; }

 private:
  bool take_word(const Pos& p, std::size_t& end) const;
  // End of the run of ASCII word bytes starting at `i`.
  std::size_t ascii_word_end(std::size_t i) const;
  // End of a word continuing with the non-ASCII byte at `i`.
  std::size_t word_end_from(std::size_t i) const;
  bool parse_comment(const Pos& p, AstNode& out, Pos& rest) const;
  bool parse_quoted(const Pos& p, std::string* text, Pos& rest) const;
  bool parse_value(const Pos& p, std::uint32_t depth, AstValue& out, LineColRange& range, Pos& rest);
  // A block closes at its "}" or at the end of the text; an item that cannot be read inside it is
  // noted as a failure and the rest of its line skipped.
  bool parse_block(const Pos& p, std::uint32_t depth, NodeList& children, LineColRange& brace, Pos& rest);
  // Notes a failure at `p` and moves it past the unreadable text (see unreadable_end).
  void skip_unreadable(Pos& p);
  // Values after further "=" signs of a statement, the "=" being at `eq`: the last one read is kept.
  [[gnu::noinline]] void parse_repeated_values(Pos eq, std::uint32_t depth, AstNode::Statement& st, Pos& after);
  bool word_char_at(std::size_t off) const;
  static bool is_white_byte(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
  void skip_white_run(Pos& p) const;
  void scan_white(Pos& p) const;
  // Offset of the first line feed at or after `i` (or the end of the text).
  std::size_t comment_end(std::size_t i) const;
  void skip_blanks_run(Pos& p) const;

  struct BlankMemo {
    std::size_t from = static_cast<std::size_t>(-1);
    Pos white_end;  // after the first run of white space
    Pos end;        // after all white space and comments
  };
  struct OffsetMemo {
    std::size_t from = static_cast<std::size_t>(-1);
    std::size_t to = 0;
  };

  // Items of one nesting depth. Blocks of one depth are read one after another, so the items of the
  // open one are the last run of its depth's chunk; a closed block's list views its run in place.
  struct Level {
    AstNode* chunk;  // start of the current chunk
    AstNode* run;    // items of the open block
    AstNode* top;
    AstNode* end;  // end of the chunk
    bool texts;    // the chunk may hold a quoted text outside its small buffer
  };
  // A fresh node at the end of the open run of `level`, for an item that starts at byte `at`.
  AstNode& push(Level& level, std::size_t at) {
    if (level.top == level.end) grow(level, at);
    return blank(level.top++);
  }
  // A fresh node at `at`: a byte copy of an empty one, which owns nothing.
  static AstNode& blank(AstNode* at);
  // Moves the open run of `level` to a new, larger chunk, sized from the run's share of the text
  // read so far (`at` bytes).
  void grow(Level& level, std::size_t at);
  // Drops the nodes of `level` from `mark` on.
  static void pop_to(Level& level, AstNode* mark);
  // Hands the built part of the current chunk to the storage.
  void retire(Level& level) noexcept;
  Level& level(std::uint32_t depth) { return levels_[depth]; }

  std::string_view text_;
  NodeStorage& storage_;
  std::unique_ptr<Level[]> levels_;  // one per depth, top level first
  std::uint32_t level_count_ = 0;
  // Last results of the scans that alternatives repeat at the same position.
  mutable BlankMemo blank_memo_;
  mutable OffsetMemo word_memo_;
  const char* s_;
  std::size_t n_;
  std::optional<Pos> too_deep_;
  mutable bool raw_findings_possible_ = false;
  std::vector<Failure> failures_;
};

}  // namespace qmk::grammar
