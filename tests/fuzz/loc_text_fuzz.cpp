// Feeds arbitrary bytes to the localisation parser, its checks and formatter,
// the table formatter, the defines reader and the URI conversions.
#include <algorithm>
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

  // Formatting keeps the entries: the same keys with the same texts. Formatted
  // again, it changes nothing, except that each round may take one carriage
  // return from the end of a line it keeps as written.
  const auto keeps_entries = [&file](const std::string& formatted_text) {
    const qmk::LocFile formatted = qmk::parse_localisation(formatted_text, "fuzz.yml");
    if (formatted.entries.size() != file.entries.size()) return false;
    for (const auto& [key, entry] : file.entries) {
      const auto it = formatted.entries.find(key.view());
      if (it == formatted.entries.end() || it->second.text != entry.text) return false;
    }
    return true;
  };
  for (const bool cosmetic : {false, true}) {
    std::string current = qmk::format_localisation(text, cosmetic);
    if (!keeps_entries(current)) std::abort();
    std::size_t rounds_left = static_cast<std::size_t>(std::count(current.begin(), current.end(), '\r'));
    for (std::string next = qmk::format_localisation(current, cosmetic); next != current;
         next = qmk::format_localisation(current, cosmetic)) {
      if (rounds_left-- == 0 || next.size() >= current.size() || !keeps_entries(next)) std::abort();
      current = std::move(next);
    }
  }

  // A table formatted again stays as it is, except that a table of blank
  // lines only may shrink once more.
  const std::string table = qmk::format_csv(text, ';');
  const std::string table_again = qmk::format_csv(table, ';');
  if (table_again != table &&
      (table.find_first_not_of('\n') != std::string::npos || qmk::format_csv(table_again, ';') != table_again))
    std::abort();

  qmk::DefinesTable defines;
  qmk::parse_defines(text, defines);

  (void)qmk::uri_to_path(text);
  if (const auto uri = qmk::path_to_uri(text)) {
    if (!qmk::parse_uri(*uri)) std::abort();
    (void)qmk::uri_to_path(*uri);
  }
  return 0;
}
