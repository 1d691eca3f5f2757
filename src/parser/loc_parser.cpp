#include "parser/loc_parser.h"

#include <fmt/format.h>

#include "parser/finding_code.h"
#include "parser/quoted_lines.h"
#include "utils/text_lines.h"
#include "utils/unicode.h"

namespace qmk {
namespace {

constexpr std::string_view kMissingHeaderMessage =
    "Missing language header (e.g., 'l_english:'). Localization files must start with a supported language tag.";

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The text after a byte-order mark, as every pass reads it.
std::string_view body_of(std::string_view text) { return text.size() >= 3 ? skip_bom(text) : text; }

Finding missing_header() {
  Finding f;
  f.message = std::string(kMissingHeaderMessage);
  set_code(f, DiagnosticCode::missing_language_header, FindingSeverity::Error);
  f.range = LineColRange{0, 0, 0, 10};
  return f;
}

// Lines end at "\n", "\r\n" or a lone "\r"; ranges count lines by line feeds
// alone, as every range of the program does.
std::optional<Finding> header_finding(std::string_view body) {
  bool content_seen = false;
  ProtocolLineReader lines(body);
  for (std::string_view line; lines.next(line);) {
    const std::string_view t = trim_white_space(line);
    if (t.empty() || t.starts_with('#')) continue;
    const auto colon = t.find(':');
    if (colon == std::string_view::npos) {
      content_seen = true;
      continue;
    }
    const std::string_view candidate = trim_white_space(t.substr(0, colon));
    for (const auto header : LANGUAGE_HEADERS) {
      if (candidate == header) return std::nullopt;
    }
    if (!candidate.starts_with("l_")) return missing_header();
    std::string valid;
    for (const auto header : LANGUAGE_HEADERS) {
      if (!valid.empty()) valid += ", ";
      valid += header;
    }
    const std::uint32_t line_no = lines.feed_line();
    const auto at = lines.feed_column() + static_cast<std::uint32_t>(line.find(candidate));
    Finding f;
    f.message = fmt::format("Unknown Paradox language header: '{}'. Valid languages are: {}", candidate, valid);
    set_code(f, DiagnosticCode::unknown_language, FindingSeverity::Warning);
    f.range = LineColRange{line_no, at, line_no, at + static_cast<std::uint32_t>(candidate.size())};
    return f;
  }
  if (content_seen) return missing_header();
  return std::nullopt;
}

// Walks the entries of a text, keeping line and column of the read position.
class EntryReader {
 public:
  // With `values`, the reader notes where each value lies instead of keeping the entries.
  EntryReader(std::string_view body, std::size_t pos, std::uint32_t line, std::size_t line_start,
              QuotedLines* values = nullptr)
      : body_(body), pos_(pos), line_(line), line_start_(line_start), values_(values) {}

  void read_all(LocFile& out, const SharedStr& file) {
    while (pos_ < body_.size()) {
      const std::size_t start = pos_;
      const std::uint32_t start_line = line_;
      const std::size_t start_line_start = line_start_;
      if (!skip_blanks()) return;
      if (read_entry(out, file)) continue;
      // Abandoned: go on at the line after the one the attempt started on.
      pos_ = start;
      line_ = start_line;
      line_start_ = start_line_start;
      std::size_t end = pos_;
      while (end < body_.size() && body_[end] != '\n' && body_[end] != '\r') ++end;
      if (end == body_.size()) return;
      if (body_[end] == '\r' && end + 1 < body_.size() && body_[end + 1] == '\n') ++end;
      advance_to(end + 1);
    }
  }

 private:
  // Skips spaces, tabs and line ends; false when nothing is left.
  bool skip_blanks() {
    while (pos_ < body_.size()) {
      const char c = body_[pos_];
      if (c == '\n') {
        ++pos_;
        ++line_;
        line_start_ = pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else {
        return true;
      }
    }
    return false;
  }

  // Moves forward to `to`, counting the line feeds passed.
  void advance_to(std::size_t to) {
    for (; pos_ < to; ++pos_) {
      if (body_[pos_] == '\n') {
        ++line_;
        line_start_ = pos_ + 1;
      }
    }
  }

  std::uint32_t column() const { return static_cast<std::uint32_t>(pos_ - line_start_); }

  bool read_entry(LocFile& out, const SharedStr& file) {
    std::size_t p = pos_;
    while (p < body_.size() && is_loc_key_char(body_[p])) ++p;
    if (p == pos_ || p >= body_.size() || body_[p] != ':') return false;
    const std::string_view key = body_.substr(pos_, p - pos_);
    const std::uint32_t key_column = column();
    std::size_t v = p + 1;
    while (v < body_.size() && is_digit(body_[v])) ++v;
    const std::string_view version = body_.substr(p + 1, v - p - 1);
    std::size_t q = v;
    while (q < body_.size() && (body_[q] == ' ' || body_[q] == '\t')) ++q;
    if (q >= body_.size() || body_[q] != '"') return false;

    std::string text;
    std::size_t from = q + 1;
    for (;;) {
      const auto close = body_.find('"', from);
      if (close == std::string_view::npos) return false;
      text.append(body_.substr(from, close - from));
      if (!text.empty() && text.back() == '\\') {
        text.push_back('"');
        from = close + 1;
        continue;
      }
      from = close;
      break;
    }
    // The game reads a value up to the last quote of its line: inner quotes
    // belong to the text. What follows a "#" is a comment. A value that runs
    // over a line end keeps its first closing quote.
    std::size_t last = from;
    const bool one_line = text.find_first_of("\r\n") == std::string::npos;
    for (std::size_t i = from + 1; one_line && i < body_.size(); ++i) {
      const char c = body_[i];
      if (c == '\n' || c == '\r' || c == '#') break;
      if (c == '"' && body_[i - 1] != '\\') last = i;
    }
    if (last != from) {
      text.append(body_.substr(from, last - from));
      from = last;
    }

    if (values_) {
      const std::uint32_t first = line_;
      advance_to(from + 1);
      values_->add(LineColRange{first, 0, line_, 0});
      return true;
    }
    LocEntry entry;
    entry.key = SharedStr(key);
    entry.file = file;
    entry.key_range = loc_span_range(LocToken{line_, key_column, key});
    if (!version.empty()) {
      entry.version = std::string(version);
      entry.version_range = loc_span_range(LocToken{line_, key_column + static_cast<std::uint32_t>(key.size()) + 1, version});
    }
    entry.text_column = key_column + static_cast<std::uint32_t>(q + 1 - pos_);
    entry.text = std::move(text);
    SharedStr stored_key = entry.key;
    out.entries.insert_or_assign(std::move(stored_key), std::move(entry));
    advance_to(from + 1);
    return true;
  }

  std::string_view body_;
  std::size_t pos_;
  std::uint32_t line_;
  std::size_t line_start_;
  QuotedLines* values_;
};

// Reads the entries after the language header, keeping them in `out` or,
// with `values`, noting where their values lie.
void read_entries(std::string_view body, std::string_view file, LocFile& out, QuotedLines* values = nullptr) {
  ProtocolLineReader lines(body);
  for (std::string_view line; lines.next(line);) {
    const std::string_view t = trim_white_space(line);
    const auto colon = line.find(':');
    if (t.size() >= 2 && t.starts_with("l_") && colon != std::string_view::npos) {
      out.language = std::string(trim_white_space(line.substr(0, colon)));
      const auto start = static_cast<std::size_t>(line.data() - body.data());
      EntryReader reader(body, start + colon + 1, lines.feed_line(), start - lines.feed_column(), values);
      reader.read_all(out, SharedStr(file));
      return;
    }
  }
}

}  // namespace

LineColRange loc_span_range(const LocToken& token) {
  const auto width = static_cast<std::uint32_t>(char_count(token.text));
  return LineColRange{token.line, token.column, token.line, token.column + width};
}

std::vector<Finding> check_unescaped_quotes(std::string_view text) {
  std::vector<Finding> findings;
  std::vector<std::uint32_t> offsets;
  ProtocolLineReader lines(body_of(text));
  for (std::string_view line; lines.next(line);) {
    const std::string_view t = trim_white_space(line);
    if (t.empty() || t.starts_with('#')) continue;
    const std::string_view part = line.substr(0, line.find('#'));
    offsets.clear();
    for (std::size_t i = 0; i < part.size(); ++i) {
      // A backslash byte never occurs inside a multi-byte character, so the
      // byte before a quote is its previous character when that is a backslash.
      if (part[i] == '"' && (i == 0 || part[i - 1] != '\\')) offsets.push_back(static_cast<std::uint32_t>(i));
    }
    if (offsets.size() < 3) continue;
    const std::uint32_t line_no = lines.feed_line();
    const std::uint32_t shift = lines.feed_column();
    for (std::size_t k = 1; k + 1 < offsets.size(); ++k) {
      Finding f;
      f.message = "Internal unescaped double quote. Use \\\" instead to prevent parsing errors.";
      // The game reads a value up to the line's last quote, so inner quotes
      // show as written: a matter of style, not an error.
      set_code(f, DiagnosticCode::unescaped_quote, FindingSeverity::Information);
      f.range = LineColRange{line_no, shift + offsets[k], line_no, shift + offsets[k] + 1};
      findings.push_back(std::move(f));
    }
  }
  return findings;
}

LocFile parse_localisation(std::string_view text, std::string_view file) {
  LocFile out;
  const std::string_view body = body_of(text);
  if (auto header = header_finding(body)) out.findings.push_back(std::move(*header));
  auto quotes = check_unescaped_quotes(text);
  out.findings.insert(out.findings.end(), std::make_move_iterator(quotes.begin()),
                      std::make_move_iterator(quotes.end()));
  read_entries(body, file, out);
  return out;
}

QuotedLines loc_value_lines(std::string_view text) {
  QuotedLines values;
  LocFile unused;
  read_entries(body_of(text), {}, unused, &values);
  return values;
}

std::optional<Finding> version_hint(const LocEntry& entry) {
  if (!entry.version || !entry.version_range) return std::nullopt;
  Finding f;
  f.message = fmt::format(
      "Version number '{}' is unnecessary. Modders generally don't need version numbers as they are only used for "
      "Paradox's internal translation tracking and are ignored by the game engine.",
      *entry.version);
  set_code(f, DiagnosticCode::unnecessary_version);
  f.range = *entry.version_range;
  return f;
}

bool is_loc_key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '-';
}

bool is_loc_key(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (!is_loc_key_char(c)) return false;
  return true;
}

}  // namespace qmk
