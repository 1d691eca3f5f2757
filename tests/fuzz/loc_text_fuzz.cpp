// Feeds arbitrary bytes to the localisation parser, its checks and formatter,
// the table formatter, the defines reader and the URI conversions.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "parser/csv_formatter.h"
#include "parser/defines_parser.h"
#include "parser/loc_checks.h"
#include "parser/loc_formatter.h"
#include "parser/loc_parser.h"
#include "utils/uri.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const qmk::LocFile file = qmk::parse_localisation(text, "fuzz.yml");
  const qmk::LocNameSet colours = {"R", "G"};
  const qmk::LocNameSet tags;
  auto none = [](std::string_view) { return false; };
  for (const auto& [key, entry] : file.entries) {
    (void)qmk::validate_loc_text(entry, none, none, colours, tags);
    (void)qmk::version_hint(entry);
  }

  // Formatting is stable and keeps the entries: the same keys with the same texts.
  for (const bool cosmetic : {false, true}) {
    const std::string once = qmk::format_localisation(text, cosmetic);
    if (qmk::format_localisation(once, cosmetic) != once) std::abort();
    const qmk::LocFile formatted = qmk::parse_localisation(once, "fuzz.yml");
    if (formatted.entries.size() != file.entries.size()) std::abort();
    for (const auto& [key, entry] : file.entries) {
      const auto it = formatted.entries.find(key.view());
      if (it == formatted.entries.end() || it->second.text != entry.text) std::abort();
    }
  }

  const std::string table = qmk::format_csv(text, ';');
  if (qmk::format_csv(table, ';') != table) std::abort();

  qmk::DefinesTable defines;
  qmk::parse_defines(text, defines);

  (void)qmk::uri_to_path(text);
  if (const auto uri = qmk::path_to_uri(text)) {
    if (!qmk::parse_uri(*uri)) std::abort();
    (void)qmk::uri_to_path(*uri);
  }
  return 0;
}
