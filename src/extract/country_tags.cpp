/*
 * Gathers country tags from three kinds of file, with extract_country_tags choosing the reading by
 * the path: tag lines, a history file's name, or the top-level keys of a parsed script. The
 * readings share one output map and add a tag only when it is not there yet, so the order in which
 * files are fed in decides which record stays. Country names come from file names, through
 * parse_country_file_name for tag lines and history_file_tag for history files; script keys leave
 * the name empty.
 */
#include "extract/country_tags.h"

#include "extract/line_fields.h"
#include "parser/parser.h"
#include "utils/ascii_case.h"
#include "utils/unicode.h"

namespace qmk {
namespace {

bool is_ascii_alnum(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

// Blanks, "-" and "_" off both ends.
std::string_view strip_separators(std::string_view text) {
  const auto is_sep = [](char c) { return c == ' ' || c == '-' || c == '_'; };
  while (!text.empty() && is_sep(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_sep(text.back())) text.remove_suffix(1);
  return text;
}

// The text from byte `pos` on, moved up to a character boundary.
std::string_view tail_from(std::string_view text, std::size_t pos) {
  while (pos < text.size() && !is_char_boundary(text, pos)) ++pos;
  return pos < text.size() ? text.substr(pos) : std::string_view();
}

std::string_view after_last_slash(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The name without its last "." and what follows; a name whose only "."
// leads it, and "..", are stems as a whole.
std::string_view file_stem(std::string_view name) {
  // Without this, the last "." of ".." sits at index 1 and the stem would come out as ".".
  if (name == "..") return name;
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return name;
  return name.substr(0, dot);
}

// Upper-casing can only bring a text of at most twelve bytes down to three.
std::optional<std::string> tag_of(std::string_view left) {
  if (left.empty() || left.size() > 12) return std::nullopt;
  std::string tag = to_upper_full(left);
  if (!is_tag_shaped(tag)) return std::nullopt;
  return tag;
}

// The file name of a tag line's value: the quoted text, or the text before a
// "#" comment when it is unquoted.
std::string_view tag_line_value(std::string_view value) {
  value = trim_white_space(value);
  if (value.starts_with('"')) {
    const std::size_t close = value.find('"', 1);
    // An unclosed quote takes the rest of the line. A closed one ends the value, so a "#" between
    // the quotes is kept as part of the name.
    return close == std::string_view::npos ? value.substr(1) : value.substr(1, close - 1);
  }
  return trim_white_space(value.substr(0, value.find('#')));
}

// "dynamic_tags = yes", with or without blanks around "=", a comment allowed.
bool switches_dynamic_on(std::string_view lowered) {
  // `lowered` must begin with "dynamic_tags", which the caller has tested. For "dynamic_tags = yes
  // # x" what is left is first "= yes # x", then "yes".
  std::string_view rest = trim_white_space(lowered.substr(std::string_view("dynamic_tags").size()));
  if (!rest.starts_with('=')) return false;
  rest.remove_prefix(1);
  return trim_white_space(rest.substr(0, rest.find('#'))) == "yes";
}

}  // namespace

bool is_tag_shaped(std::string_view text) {
  return text.size() == 3 && text[0] >= 'A' && text[0] <= 'Z' && is_ascii_alnum(text[1]) && is_ascii_alnum(text[2]);
}

std::string parse_country_file_name(std::string_view path) {
  const std::string_view name = after_last_slash(path);
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  const std::string_view stem = name.substr(0, dot);
  if (stem.size() <= 3) return {};
  // For "GER - Germany" the text from byte 5 on is trimmed to "Germany". Other forms, such as
  // "GER_Germany", go through strip_separators, which takes off the leading separator.
  if (stem.size() >= 6 && stem[3] == ' ' && stem[4] == '-') return std::string(trim_white_space(stem.substr(5)));
  return std::string(strip_separators(tail_from(stem, 3)));
}

std::optional<HistoryFileTag> history_file_tag(std::string_view stem) {
  if (stem.size() < 3) return std::nullopt;
  // Upper-cased before the shape test, so a stem "ger - Germany" gives the tag "GER".
  HistoryFileTag out{ascii_upper(stem.substr(0, 3)), {}};
  if (!is_tag_shaped(out.tag)) return std::nullopt;
  const std::string_view rest = stem.substr(3);
  if (rest.empty()) return out;
  // Text after the tag must start with "-" or a blank here; "GER_Germany" gives no tag, though
  // parse_country_file_name accepts that form.
  if (rest.front() == '-') {
    out.name = std::string(trim_white_space(rest.substr(1)));
  } else if (rest.front() == ' ') {
    out.name = std::string(rest.size() >= 2 && rest[1] == '-' ? trim_white_space(rest.substr(2))
                                                              : strip_separators(rest));
  } else {
    return std::nullopt;  // "Germany", "readme": no tag standing alone
  }
  return out;
}

void read_country_tag_lines(std::string_view text, const SharedStr& file, CountryTagOutput& out) {
  // Holds from one `dynamic_tags` line to the next, so a tag's record depends on the lines above
  // it.
  bool dynamic = false;
  for_each_numbered_line(text, [&](std::string_view line, std::uint32_t index) {
    const std::string_view trimmed = trim_white_space(line);
    if (trimmed.empty() || trimmed.front() == '#') return;
    const std::string lowered = ascii_lower(trimmed);
    if (lowered.starts_with("dynamic_tags")) {
      dynamic = switches_dynamic_on(lowered);
      return;
    }
    const std::size_t eq = trimmed.find('=');
    if (eq == std::string_view::npos) return;
    auto tag = tag_of(trim_white_space(trimmed.substr(0, eq)));
    if (!tag || out.contains(*tag)) return;
    // The tag is copied here because it is moved into the map key afterwards. The range marks the
    // line only, with column 0 at both ends.
    CountryTagRecord record{*tag, parse_country_file_name(tag_line_value(trimmed.substr(eq + 1))), file,
                            LineColRange{index, 0, index, 0}, dynamic};
    out.emplace(std::move(*tag), std::move(record));
  });
}

// Matches the key as written: unlike in the other two readings, a lower-case "ger" is no tag here.
void extract_country_script_keys(Items items, std::string_view text, std::string_view path, CountryTagOutput& out) {
  FileRef file(path);
  for_each_statement(items, text, [&](const AstNode::Statement& statement, std::string_view key) {
    // Settings such as color or graphical_culture are no tags.
    if (!is_tag_shaped(key) || out.contains(std::string(key))) return;
    out.emplace(std::string(key), CountryTagRecord{std::string(key), {}, file.get(), statement.key_range(), false});
  });
}

void extract_country_tags(std::string_view path_text, std::string_view text, CountryTagOutput& out) {
  // Only this copy is lower-cased and given "/" separators for the folder tests; the record keeps
  // the path as passed.
  std::string key = ascii_lower(path_text);
  for (char& c : key) {
    if (c == '\\') c = '/';
  }
  if (key.find("common/country_tags") != std::string::npos) {
    read_country_tag_lines(text, SharedStr(path_text), out);
  } else if (key.find("history/countries") != std::string::npos) {
    // The key has the path's bytes at the same offsets, with "/" for "\\".
    const std::size_t slash = key.rfind('/');
    const std::string_view name = slash == std::string::npos ? path_text : path_text.substr(slash + 1);
    if (auto found = history_file_tag(file_stem(name)); found && !out.contains(found->tag)) {
      CountryTagRecord record{found->tag, std::move(found->name), SharedStr(path_text), {}, false};
      out.emplace(std::move(found->tag), std::move(record));
    }
  } else if (key.find("common/countries") != std::string::npos) {
    // `parsed` must outlive the call below, since the items belong to it, and keys are sliced from
    // its own text view, not from `text`.
    const ParsedFile parsed = parse_script(text);
    extract_country_script_keys(items_of(parsed.items), parsed.text_view(), path_text, out);
  }
}

}  // namespace qmk
