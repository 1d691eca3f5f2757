#include "index/document_maps.h"

namespace qmk {

std::string_view strip_one_bom(std::string_view text) {
  if (text.size() > 2 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

bool parse_is_current(const ParsedFile& parsed, std::string_view stored_text) {
  std::string_view stored = strip_one_bom(stored_text);
  std::string_view cached = parsed.text_view();
  if (stored.size() != cached.size()) return false;
  return stored.data() == cached.data() || stored == cached;
}

}  // namespace qmk
