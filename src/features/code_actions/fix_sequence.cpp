#include "features/code_actions/fix_sequence.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "parser/parser.h"
#include "utils/text_lines.h"

namespace qmk {
namespace {

// A stretch of the current text: bytes of the original text, or bytes of the
// inserted texts.
struct Piece {
  bool inserted = false;
  std::size_t start = 0;
  std::size_t length = 0;
};

// The current text of a fix and where each of its bytes came from.
class Composition {
 public:
  explicit Composition(std::string_view original) : original_(original), text_(original) {
    if (!original.empty()) pieces_.push_back({false, 0, original.size()});
  }

  const std::string& text() const { return text_; }

  struct Applied {
    bool changed = false;
    bool left_out = false;  // an edit overlapped one taken before it
  };

  // Applies edits over the current text; an edit that overlaps one taken
  // before it, or changes nothing, is left out.
  Applied apply(const FormattingEdits& edits) {
    std::vector<OffsetEdit> spans = offsets_of(edits);
    std::stable_sort(spans.begin(), spans.end(), [](const OffsetEdit& a, const OffsetEdit& b) {
      return a.start != b.start ? a.start < b.start : a.end < b.end;
    });
    std::vector<Piece> next;
    std::string out;
    out.reserve(text_.size());
    Cursor cursor;
    std::size_t at = 0;
    Applied result;
    for (const OffsetEdit& e : spans) {
      if (e.start < at) {
        result.left_out = true;
        continue;
      }
      if (std::string_view(text_).substr(e.start, e.end - e.start) == e.text) continue;
      copy(cursor, e.start - at, next);
      out.append(text_, at, e.start - at);
      skip(cursor, e.end - e.start);
      if (!e.text.empty()) {
        push(next, {true, inserted_.size(), e.text.size()});
        inserted_.append(e.text);
        out.append(e.text);
      }
      at = e.end;
      result.changed = true;
    }
    if (!result.changed) return result;
    copy(cursor, text_.size() - at, next);
    out.append(text_, at, std::string::npos);
    pieces_ = std::move(next);
    text_ = std::move(out);
    return result;
  }

  // The edits over the original text that give the current text.
  std::vector<OffsetEdit> edits() const {
    std::vector<OffsetEdit> out;
    std::size_t from = 0;
    std::string replacement;
    for (const Piece& p : pieces_) {
      if (p.inserted) {
        replacement.append(inserted_, p.start, p.length);
        continue;
      }
      add_trimmed(from, p.start, replacement, out);
      replacement.clear();
      from = p.start + p.length;
    }
    add_trimmed(from, original_.size(), replacement, out);
    return out;
  }

 private:
  struct Cursor {
    std::size_t piece = 0;
    std::size_t within = 0;
  };

  static void push(std::vector<Piece>& pieces, const Piece& p) {
    if (p.length == 0) return;
    if (!pieces.empty()) {
      Piece& last = pieces.back();
      if (last.inserted == p.inserted && last.start + last.length == p.start) {
        last.length += p.length;
        return;
      }
    }
    pieces.push_back(p);
  }

  // Takes `n` bytes of the current text from the cursor into `into`, or
  // drops them when `into` is null.
  void take(Cursor& c, std::size_t n, std::vector<Piece>* into) const {
    while (n > 0 && c.piece < pieces_.size()) {
      const Piece& p = pieces_[c.piece];
      const std::size_t n_here = std::min(n, p.length - c.within);
      if (into) push(*into, {p.inserted, p.start + c.within, n_here});
      c.within += n_here;
      n -= n_here;
      if (c.within == p.length) {
        ++c.piece;
        c.within = 0;
      }
    }
  }
  void copy(Cursor& c, std::size_t n, std::vector<Piece>& into) const { take(c, n, &into); }
  void skip(Cursor& c, std::size_t n) const { take(c, n, nullptr); }

  // Byte offsets of line-and-column edits over the current text; columns
  // past a line's end stop at its end.
  std::vector<OffsetEdit> offsets_of(const FormattingEdits& edits) const {
    std::vector<std::size_t> starts{0};
    for (std::size_t i = text_.find('\n'); i != std::string::npos; i = text_.find('\n', i + 1)) starts.push_back(i + 1);
    const auto offset = [&](std::uint32_t line, std::uint32_t col) -> std::optional<std::size_t> {
      if (line >= starts.size()) return std::nullopt;
      const std::size_t end = line + 1 < starts.size() ? starts[line + 1] - 1 : text_.size();
      return std::min(starts[line] + col, end);
    };
    std::vector<OffsetEdit> out;
    out.reserve(edits.size());
    for (const FormattingEdit& e : edits) {
      const auto start = offset(e.range.start_line, e.range.start_col);
      const auto end = offset(e.range.end_line, e.range.end_col);
      if (!start || !end || *end < *start) continue;
      out.push_back({static_cast<std::uint32_t>(*start), static_cast<std::uint32_t>(*end), e.text});
    }
    return out;
  }

  // Adds the replacement of original bytes [from, to) by `text`, without the
  // bytes both share at either end (whole characters only).
  void add_trimmed(std::size_t from, std::size_t to, std::string_view text, std::vector<OffsetEdit>& out) const {
    std::string_view old = original_.substr(from, to - from);
    if (old == text) return;
    const auto continuation = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; };
    std::size_t head = 0;
    while (head < old.size() && head < text.size() && old[head] == text[head]) ++head;
    while (head > 0 && ((head < old.size() && continuation(old[head])) || (head < text.size() && continuation(text[head]))))
      --head;
    std::size_t tail = 0;
    while (tail < old.size() - head && tail < text.size() - head &&
           old[old.size() - 1 - tail] == text[text.size() - 1 - tail])
      ++tail;
    while (tail > 0 && (continuation(old[old.size() - tail]) || continuation(text[text.size() - tail]))) --tail;
    from += head;
    old = old.substr(head, old.size() - head - tail);
    text = text.substr(head, text.size() - head - tail);
    if (!add_white_space_changes(from, old, text, out))
      out.push_back({static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(from + old.size()), std::string(text)});
  }

  // Adds the change of `old` (at original offset `from`) into `text` as
  // insertions and deletions of white space between the bytes both keep;
  // false, adding nothing, when the change is more than that.
  static bool add_white_space_changes(std::size_t from, std::string_view old, std::string_view text,
                                      std::vector<OffsetEdit>& out) {
    const auto white = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    std::vector<OffsetEdit> found;
    const auto note = [&](std::size_t at, std::size_t end, std::string_view inserted) {
      const auto start = static_cast<std::uint32_t>(from + at);
      if (!found.empty() && found.back().end == start) {
        found.back().end = static_cast<std::uint32_t>(from + end);
        found.back().text.append(inserted);
      } else {
        found.push_back({start, static_cast<std::uint32_t>(from + end), std::string(inserted)});
      }
    };
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < old.size() || j < text.size()) {
      if (i < old.size() && j < text.size() && old[i] == text[j]) {
        ++i;
        ++j;
      } else if (j < text.size() && white(text[j])) {
        note(i, i, text.substr(j, 1));
        ++j;
      } else if (i < old.size() && white(old[i])) {
        note(i, i + 1, {});
        ++i;
      } else {
        return false;
      }
    }
    out.insert(out.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
  }

  std::string_view original_;
  std::string text_;
  std::string inserted_;
  std::vector<Piece> pieces_;
};

// True when the text's first line end is a carriage return alone.
bool ends_lines_with_lone_cr(std::string_view text) {
  const std::size_t end = text.find_first_of("\r\n");
  return end != std::string_view::npos && text[end] == '\r' && (end + 1 == text.size() || text[end + 1] != '\n');
}

// `text` with each line feed that no carriage return precedes made a carriage return.
std::string lone_cr_line_ends(std::string text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) text[i] = '\r';
  return text;
}

}  // namespace

std::vector<OffsetEdit> composed_edits(std::string_view text, const ParsedFile* parse, bool with_tree,
                                     std::span<const FixStep> steps, std::size_t reshaping) {
  // The tree is of the text after a byte-order mark: compose on that text and
  // move the edits past the mark.
  constexpr std::string_view kBom = "\xEF\xBB\xBF";
  if (with_tree && text.starts_with(kBom)) {
    std::vector<OffsetEdit> edits = composed_edits(text.substr(kBom.size()), parse, with_tree, steps, reshaping);
    for (OffsetEdit& e : edits) {
      e.start += static_cast<std::uint32_t>(kBom.size());
      e.end += static_cast<std::uint32_t>(kBom.size());
    }
    return edits;
  }
  // Lines that end in a lone carriage return: compose on the text with a line
  // feed in place of each (the offsets stay), then give the inserted line
  // ends the text's own form.
  if (first_lone_cr(text) != std::string_view::npos) {
    const std::string fed = with_line_feeds(text);
    std::vector<OffsetEdit> edits = composed_edits(fed, parse, with_tree, steps, reshaping);
    if (ends_lines_with_lone_cr(text))
      for (OffsetEdit& e : edits) e.text = lone_cr_line_ends(e.text);
    return edits;
  }
  Composition composition(text);
  std::optional<ParsedFile> own;
  bool parse_current = parse && parse->text_view() == text;
  for (int round = 0; round < kMaxFixRounds; ++round) {
    bool again = false;
    for (std::size_t k = 0; k < steps.size(); ++k) {
      const FixStep& step = steps[k];
      const NodeList* tree = nullptr;
      if (with_tree) {
        if (!parse_current) {
          own.emplace(parse_script(composition.text()));
          // A text the parser reads otherwise (not UTF-8, too large) has no
          // tree whose spans fit it: no fix is composed.
          if (own->text_view() != composition.text()) return {};
          parse = &*own;
          parse_current = true;
        }
        tree = &parse->items;
      }
      FormattingEdits edits;
      step(composition.text(), tree, edits);
      const auto applied = composition.apply(edits);
      if (applied.changed) parse_current = false;
      if (applied.left_out || (applied.changed && k < reshaping)) again = true;
    }
    if (!again) break;
  }
  return composition.edits();
}

std::string apply_offset_edits(std::string_view text, std::span<const OffsetEdit> edits) {
  std::string out;
  std::size_t at = 0;
  for (const OffsetEdit& e : edits) {
    out.append(text.substr(at, e.start - at));
    out.append(e.text);
    at = e.end;
  }
  out.append(text.substr(at));
  return out;
}

}  // namespace qmk
