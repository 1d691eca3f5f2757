/*
 * Splits text into lines under two rules and converts between them. LineReader ends lines at line
 * feeds only, while ProtocolLineReader also ends them at a lone carriage return and tracks where
 * each line lies in line-feed counting. The readers return views into the text, which must outlive
 * them.
 */
#include "utils/text_lines.h"

#include <algorithm>

namespace qmk {

namespace {
constexpr std::string_view kBom = "\xEF\xBB\xBF";
}

bool has_bom(std::string_view text) { return text.starts_with(kBom); }

std::string_view skip_bom(std::string_view text) {
  return has_bom(text) ? text.substr(kBom.size()) : text;
}

bool LineReader::next(std::string_view& line) {
  if (pos_ >= text_.size()) return false;
  const std::size_t nl = text_.find('\n', pos_);
  std::size_t end = nl == std::string_view::npos ? text_.size() : nl;
  line = text_.substr(pos_, end - pos_);
  // Only a carriage return before an actual line feed is dropped; one at the end of an
  // unterminated last line stays.
  if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  pos_ = nl == std::string_view::npos ? text_.size() : nl + 1;
  return true;
}

std::size_t LineEndFinder::find(Cached& cached, char byte, std::size_t from) {
  // A cached offset serves until `from` passes it, and npos serves for good. This holds only while
  // `from` never decreases.
  if (!cached.known || (cached.at != std::string_view::npos && cached.at < from))
    cached = Cached{text_.find(byte, from), true};
  return cached.at;
}

std::size_t LineEndFinder::next(std::size_t from) { return std::min(find(cr_, '\r', from), find(lf_, '\n', from)); }

bool ProtocolLineReader::next(std::string_view& line) {
  if (pos_ >= text_.size()) return false;
  // The count moves on here, not when the feed is read, so a final line feed starts no further
  // line.
  if (after_feed_) {
    ++feed_line_;
    feed_start_ = pos_;
  }
  start_ = pos_;
  const std::size_t end = ends_.next(pos_);
  if (end == std::string_view::npos) {
    line = text_.substr(pos_);
    pos_ = text_.size();
    after_feed_ = false;
    return true;
  }
  line = text_.substr(pos_, end - pos_);
  pos_ = end + (text_[end] == '\r' && end + 1 < text_.size() && text_[end + 1] == '\n' ? 2 : 1);
  after_feed_ = text_[pos_ - 1] == '\n';
  return true;
}

std::size_t first_lone_cr(std::string_view text) {
  for (std::size_t i = text.find('\r'); i != std::string_view::npos; i = text.find('\r', i + 1))
    if (i + 1 == text.size() || text[i + 1] != '\n') return i;
  return std::string_view::npos;
}

std::string with_line_feeds(std::string_view text) {
  std::string out(text);
  // Without a lone carriage return the start is npos, the loop does not run and the copy stays as
  // it was.
  for (std::size_t i = first_lone_cr(text); i < out.size(); ++i)
    if (out[i] == '\r' && (i + 1 == out.size() || out[i + 1] != '\n')) out[i] = '\n';
  return out;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  LineReader reader(text);
  std::string_view line;
  while (reader.next(line)) lines.push_back(line);
  return lines;
}

}  // namespace qmk
