/*
 * Splits and checks URIs, and converts between local paths and file URIs in both directions. On
 * the way out a path is repaired to UTF-8, made absolute and percent-encoded, and the result must
 * pass the parser before it is returned. The way back does not use the parser: it cuts the text by
 * hand, decodes the escapes and rebuilds a drive, rooted or server path. The key lookup builds on
 * that second direction and accepts rooted local paths only.
 */
#include "utils/uri.h"

#include <algorithm>

#include <fmt/format.h>

#include "utils/paths.h"
#include "utils/utf8.h"

namespace qmk {
namespace {

bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

bool is_unreserved(char c) { return is_alpha(c) || is_digit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }

bool is_sub_delim(char c) {
  switch (c) {
    case '!': case '$': case '&': case '\'': case '(': case ')':
    case '*': case '+': case ',': case ';': case '=':
      return true;
    default:
      return false;
  }
}

// pchar and the extra characters a component allows; escapes must be whole.
bool valid_component(std::string_view text, std::string_view extra) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '%') {
      // Both digits have to lie inside the text: for "%4" at i = 0, i + 2 equals the size, so it
      // is refused before text[2] is read.
      if (i + 2 >= text.size() || hex_value(text[i + 1]) < 0 || hex_value(text[i + 2]) < 0) return false;
      i += 2;
      continue;
    }
    if (is_unreserved(c) || is_sub_delim(c) || c == ':' || c == '@') continue;
    if (extra.find(c) != std::string_view::npos) continue;
    return false;
  }
  return true;
}

bool valid_authority(std::string_view text) {
  // userinfo@host:port, with an optional bracketed IP literal as the host.
  const auto open = text.find('[');
  if (open == std::string_view::npos) return valid_component(text, "");
  const auto close = text.find(']', open);
  if (close == std::string_view::npos) return false;
  const auto literal = text.substr(open + 1, close - open - 1);
  for (char c : literal) {
    if (!(is_unreserved(c) || is_sub_delim(c) || c == ':')) return false;
  }
  return valid_component(text.substr(0, open), "") && valid_component(text.substr(close + 1), "");
}

// A decoded URI path as a local path: "/C:/x" gives "C:/x", "///srv/x" gives "//srv/x".
std::string local_path(std::string_view decoded) {
  // The size test lets a bare "/C:" through, while "/C:x" keeps its slash, because the ':' must
  // end the path or be followed by '/'.
  if (decoded.size() >= 3 && decoded[0] == '/' && is_alpha(decoded[1]) && decoded[2] == ':' &&
      (decoded.size() == 3 || decoded[3] == '/')) {
    std::string path(decoded.substr(1));
    if (path[0] >= 'a' && path[0] <= 'z') path[0] = static_cast<char>(path[0] - 'a' + 'A');
    return path;
  }
  // path_to_uri puts three slashes in front of a "//server" path; uri_to_path takes two of them as
  // the authority mark, and the one left over is dropped here.
  if (decoded.starts_with("///")) return std::string(decoded.substr(1));
  return std::string(decoded);
}

}  // namespace

std::optional<Uri> parse_uri(std::string_view text) {
  // A scheme needs a letter first and a ':' right after its last character, so "a/b:c" stops at
  // the '/' and gives none.
  if (text.empty() || !is_alpha(text[0])) return std::nullopt;
  std::size_t i = 1;
  while (i < text.size() && (is_alpha(text[i]) || is_digit(text[i]) || text[i] == '+' || text[i] == '-' || text[i] == '.'))
    ++i;
  if (i >= text.size() || text[i] != ':') return std::nullopt;
  Uri uri;
  uri.scheme = std::string(text.substr(0, i));
  std::string_view rest = text.substr(i + 1);

  // The fragment is cut off before the query because a '?' after the '#' belongs to the fragment:
  // "a:b#c?d" has the fragment "c?d" and no query.
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    const auto fragment = rest.substr(hash + 1);
    if (!valid_component(fragment, "/?")) return std::nullopt;
    uri.fragment = std::string(fragment);
    rest = rest.substr(0, hash);
  }
  if (const auto q = rest.find('?'); q != std::string_view::npos) {
    const auto query = rest.substr(q + 1);
    if (!valid_component(query, "/?")) return std::nullopt;
    uri.query = std::string(query);
    rest = rest.substr(0, q);
  }
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    const auto authority = rest.substr(0, slash);
    if (!valid_authority(authority)) return std::nullopt;
    uri.authority = std::string(authority);
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  if (!valid_component(rest, "/")) return std::nullopt;
  uri.path = std::string(rest);
  return uri;
}

std::string percent_encode_path(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (const char c : text) {
    if (is_unreserved(c) || c == '/') {
      out.push_back(c);
    } else {
      // The unsigned cast keeps bytes above 0x7F from becoming negative table indexes where char
      // is signed. Byte 0xE9 gives 'E' from its high half and '9' from its low half.
      const auto b = static_cast<unsigned char>(c);
      out.push_back('%');
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 0xF]);
    }
  }
  return out;
}

std::optional<std::string> percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    // When no '%' is left, min turns npos into the size, so the tail is copied and the loop ends.
    // "a%20b" copies "a", adds 2 * 16 + 0 = 32, a space, and goes on at index 4.
    const std::size_t escape = std::min(text.find('%', i), text.size());
    out.append(text.substr(i, escape - i));
    if (escape == text.size()) break;
    if (escape + 2 >= text.size()) return std::nullopt;
    const int hi = hex_value(text[escape + 1]);
    const int lo = hex_value(text[escape + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    out.push_back(static_cast<char>(hi * 16 + lo));
    i = escape + 3;
  }
  return out;
}

std::optional<std::string> path_to_uri(std::string_view path) {
  if (path.empty()) return std::nullopt;
  // Repair comes before encoding, so an invalid byte is written as an escaped U+FFFD, and such a
  // path does not come back unchanged from uri_to_path.
  std::string text = utf8_lossy(to_forward_slashes(path));
  if (!is_absolute_path(text)) {
    auto absolute = full_path(text);
    if (!absolute) return std::nullopt;
    text = std::move(*absolute);
  }
  if (text.size() >= 2 && text[1] == ':' && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  // A drive path and a "//server" path take "file:///"; a rooted path already
  // brings its own leading "/".
  const bool rooted = text[0] == '/' && !text.starts_with("//");
  std::string uri = rooted ? "file://" : "file:///";
  uri += percent_encode_path(text);
  if (!parse_uri(uri)) return std::nullopt;
  return uri;
}

UriPath uri_to_path(std::string_view uri) {
  UriPath result;
  if (uri.size() < 5 || uri[4] != ':') {
    result.error = fmt::format("not a file URI: '{}'", uri);
    return result;
  }
  std::string scheme(uri.substr(0, 4));
  for (char& c : scheme) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  if (scheme != "file") {
    result.error = fmt::format("not a file URI: '{}'", uri);
    return result;
  }
  std::string_view rest = uri.substr(5);
  // Query and fragment are cut off before decoding, so an encoded "%3F" or "%23" stays part of the
  // path.
  rest = rest.substr(0, std::find_if(rest.begin(), rest.end(), [](char c) { return c == '?' || c == '#'; }) - rest.begin());
  std::string authority;
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const auto slash = rest.find('/');
    authority = std::string(rest.substr(0, slash));
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
  }
  auto decoded = percent_decode(rest);
  if (!decoded) {
    result.error = fmt::format("malformed percent escape in URI: '{}'", uri);
    return result;
  }
  if (decoded->find('\0') != std::string::npos) {
    result.error = fmt::format("URI path holds a NUL byte: '{}'", uri);
    return result;
  }
  std::string path;
  // An empty host and "localhost" both stand for this machine; other hosts become the start of a
  // "//host/..." path.
  if (!authority.empty() && authority != "localhost") {
    auto host = percent_decode(authority);
    if (!host) {
      result.error = fmt::format("malformed percent escape in URI: '{}'", uri);
      return result;
    }
    path = "//" + *host + *decoded;
  } else {
    path = local_path(*decoded);
  }
  if (path.empty()) {
    result.error = fmt::format("file URI has no path: '{}'", uri);
    return result;
  }
  result.path = std::move(path);
  return result;
}

std::optional<std::string> file_key_of_uri(std::string_view uri) {
  // An error result has no path, so the first test covers it. A drive path fails for lack of a
  // leading '/', a server path for having two.
  auto path = uri_to_path(uri).path;
  if (!path || !path->starts_with('/') || path->starts_with("//")) return std::nullopt;
  return file_key_of_path(*path);
}

}  // namespace qmk
