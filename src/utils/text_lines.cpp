#include "utils/text_lines.h"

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
  if (nl != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
  pos_ = nl == std::string_view::npos ? text_.size() : nl + 1;
  return true;
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  LineReader reader(text);
  std::string_view line;
  while (reader.next(line)) lines.push_back(line);
  return lines;
}

}  // namespace qmk
