#include "parser/loc_formatter.h"

#include <array>

#include "utils/text_lines.h"
#include "utils/unicode.h"

namespace qmk {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

constexpr std::array<std::string_view, 6> kCosmeticSuffixes = {"_DEF",   "_ADJ",        "_desc",
                                                               "_party", "_party_long", "_ADJ_DEF"};

// One input line, split as the localisation parser splits them (a line feed,
// a carriage return before one, or a carriage return alone ends a line): its
// text without the line end, and which line end it had.
struct RawLine {
  std::string_view text;
  bool cr = false;       // a carriage return before the line feed
  bool lone_cr = false;  // a carriage return alone ended it
  bool lf = false;       // a line feed ended it
};

std::vector<RawLine> raw_lines(std::string_view text) {
  std::vector<RawLine> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const auto end = text.find_first_of("\r\n", pos);
    RawLine line;
    line.text = text.substr(pos, (end == std::string_view::npos ? text.size() : end) - pos);
    if (end == std::string_view::npos) {
      pos = text.size();
    } else if (text[end] == '\n') {
      line.lf = true;
      pos = end + 1;
    } else if (end + 1 < text.size() && text[end + 1] == '\n') {
      line.cr = line.lf = true;
      pos = end + 2;
    } else {
      line.lone_cr = true;
      pos = end + 1;
    }
    lines.push_back(line);
  }
  return lines;
}

// The line end of a line inside an open value, as written: the value's text
// goes on through it.
void write_open_line_end(std::string& out, const RawLine& line) {
  if (line.lone_cr) {
    out += '\r';
    return;
  }
  if (line.cr) out += '\r';
  out += '\n';
}

bool is_key_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '-';
}

// The closing quote of a value whose text so far ends just before `from`: the
// first quote not directly after a backslash of the value. npos when the
// value goes on past the line.
std::size_t closing_quote(std::string_view line, std::size_t from) {
  for (std::size_t i = from; i < line.size(); ++i) {
    if (line[i] == '"' && !(i > from && line[i - 1] == '\\')) return i;
  }
  return std::string_view::npos;
}

// What the localisation parser reads on one line from `pos`: the key and
// value text of each entry, and whether the last value runs on past the line
// (its text is then the rest of the line).
struct LineReading {
  std::vector<std::pair<std::string_view, std::string_view>> entries;
  bool open = false;
  friend bool operator==(const LineReading&, const LineReading&) = default;
};

LineReading read_line(std::string_view line, std::size_t pos) {
  LineReading reading;
  for (;;) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t' || line[pos] == '\r')) ++pos;
    std::size_t p = pos;
    while (p < line.size() && is_key_char(line[p])) ++p;
    if (p == pos || p >= line.size() || line[p] != ':') return reading;
    const std::string_view key = line.substr(pos, p - pos);
    ++p;
    while (p < line.size() && line[p] >= '0' && line[p] <= '9') ++p;
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    if (p >= line.size() || line[p] != '"') return reading;
    const auto close = closing_quote(line, p + 1);
    if (close == std::string_view::npos) {
      reading.entries.emplace_back(key, line.substr(p + 1));
      reading.open = true;
      return reading;
    }
    // Closed on its line, the value runs to the line's last quote (not after
    // a backslash, before a "#"), as the parser reads it.
    std::size_t last = close;
    for (std::size_t i = close + 1; i < line.size() && line[i] != '#'; ++i)
      if (line[i] == '"' && line[i - 1] != '\\') last = i;
    reading.entries.emplace_back(key, line.substr(p + 1, last - p - 1));
    pos = last + 1;
  }
}

// Copies a line that lies inside an open value exactly, its line end included.
void write_verbatim(std::string& out, const RawLine& line) {
  out += line.text;
  write_open_line_end(out, line);
}

// Writes a line as it stands (a further carriage return at its end included).
void write_kept(std::string& out, std::string_view line) {
  out += line;
  out += '\n';
}

bool is_cosmetic_variant(std::string_view key, std::string_view anchor) {
  if (anchor.empty() || !key.starts_with(anchor)) return false;
  const auto suffix = key.substr(anchor.size());
  for (const auto s : kCosmeticSuffixes) {
    if (suffix == s) return true;
  }
  return false;
}

}  // namespace

std::string format_localisation(std::string_view text, bool cosmetic_indent) {
  const std::string_view body = skip_bom(text);
  const std::vector<RawLine> lines = raw_lines(body);

  std::size_t header = 0;
  while (header < lines.size()) {
    const std::string_view t = trim_white_space(lines[header].text);
    if (t.size() >= 2 && t.starts_with("l_") && t.find(':') != std::string_view::npos) break;
    ++header;
  }
  if (header == lines.size()) return std::string(text);

  std::string out;
  out.reserve(text.size() + text.size() / 8 + 8);
  out += kBom;
  for (std::size_t i = 0; i < header; ++i) write_kept(out, lines[i].text);
  const RawLine& header_line = lines[header];
  const std::string_view header_text = trim_white_space(header_line.text);
  bool open = read_line(header_text, header_text.find(':') + 1).open;
  if (open) {
    // An entry on the header line whose value runs on: keep the line's tail.
    out += trim_start_white_space(header_line.text);
    write_open_line_end(out, header_line);
  } else {
    out += header_text;
    out += '\n';
  }

  std::string anchor;
  for (std::size_t i = header + 1; i < lines.size(); ++i) {
    const RawLine& line = lines[i];
    if (open) {
      const auto close = closing_quote(line.text, 0);
      write_verbatim(out, line);
      open = close == std::string_view::npos || read_line(line.text, close + 1).open;
      continue;
    }
    const std::string_view t = trim_white_space(line.text);
    if (t.empty()) {
      write_kept(out, line.text);
      continue;
    }
    const auto colon = t.find(':');
    // A line with nothing after its colon (such as a second language header)
    // has no value to write: it is kept like a comment. Written as "key:0 ",
    // the next formatting would read that 0 as the value and add a version.
    if (t.starts_with('#') || colon == std::string_view::npos || colon + 1 == t.size()) {
      out += '\t';
      out += t;
      out += '\n';
      continue;
    }
    const std::string_view key = trim_white_space(t.substr(0, colon));
    const std::string_view rest = t.substr(colon + 1);
    const auto space = rest.find(' ');
    const auto quote = rest.find('"');
    std::string_view version;
    std::string_view value;
    if (space != std::string_view::npos && (quote == std::string_view::npos || space < quote)) {
      version = trim_white_space(rest.substr(0, space));
      value = trim_white_space(rest.substr(space));
    } else if (quote != std::string_view::npos) {
      version = trim_white_space(rest.substr(0, quote));
      value = rest.substr(quote);
    } else {
      value = trim_white_space(rest);
    }

    const bool variant = cosmetic_indent && is_cosmetic_variant(key, anchor);
    if (cosmetic_indent && !variant) anchor = std::string(key);
    std::string formatted(variant ? "\t\t" : "\t");
    formatted += key;
    formatted += ':';
    formatted += version.empty() ? std::string_view("0") : version;
    formatted += ' ';
    const std::size_t value_start = formatted.size();
    formatted += value;
    const LineReading before = read_line(line.text, 0);
    open = before.open;
    if (read_line(formatted, 0).open) {
      // The value runs on past this line: keep its tail exactly.
      const std::size_t tail = static_cast<std::size_t>(value.data() - line.text.data());
      formatted.resize(value_start);
      formatted += line.text.substr(tail);
    }
    if (read_line(formatted, 0) != before) {
      // Rewriting would change what the line holds for the parser (an entry
      // made, lost or changed): keep the line as it stands.
      if (open) {
        write_verbatim(out, line);
      } else {
        write_kept(out, line.text);
      }
      continue;
    }
    out += formatted;
    if (open) {
      write_open_line_end(out, line);
    } else {
      out += '\n';
    }
  }
  return out;
}

}  // namespace qmk
