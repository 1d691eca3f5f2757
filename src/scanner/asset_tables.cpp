#include "scanner/asset_tables.h"

#include <fmt/format.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <system_error>

#include "utils/file_text.h"

namespace qmk {

namespace fs = std::filesystem;

std::optional<AssetTable> parse_asset_table(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  AssetTable out;
  out.reserve(doc.size());
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (!it.value().is_string()) return std::nullopt;
    out.emplace_back(it.key(), it.value().get<std::string>());
  }
  return out;
}

std::vector<fs::path> default_asset_bases() {
  std::vector<fs::path> bases;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.has_parent_path()) {
    bases.push_back(exe.parent_path() / "..");
    bases.push_back(exe.parent_path());
  }
  bases.emplace_back(".");
  return bases;
}

namespace {

// The first base whose file reads and parses; a warning for each that exists
// but does not.
std::optional<AssetTable> load_first(std::span<const fs::path> bases, std::string_view name,
                                     ScanMessageSink& messages) {
  for (const fs::path& base : bases) {
    const fs::path path = base / name;
    std::error_code ec;
    if (!fs::exists(path, ec)) continue;
    const std::optional<std::string> text = read_utf8_file(path);
    std::optional<AssetTable> table = text ? parse_asset_table(*text) : std::nullopt;
    if (table) return table;
    messages.log(MessageType::Warning, fmt::format("Could not read {}: not a JSON object of strings", path.string()));
  }
  messages.log(MessageType::Warning, fmt::format("No usable {} found; modifier names stay unmapped", name));
  return std::nullopt;
}

}  // namespace

void load_asset_tables(SymbolIndex& index, std::span<const fs::path> bases, ScanMessageSink& messages) {
  if (auto table = load_first(bases, "assets/modifier_mappings.json", messages)) {
    for (auto& [name, text] : *table) index.modifier_mappings.insert(SharedStr(name), std::move(text));
    messages.log(MessageType::Info,
                 fmt::format("Loaded {} modifier mappings from assets", index.modifier_mappings.size()));
  }
  if (auto table = load_first(bases, "assets/modifier_formats.json", messages)) {
    for (auto& [name, text] : *table) index.modifier_formats.insert(SharedStr(name), std::move(text));
    messages.log(MessageType::Info, fmt::format("Loaded {} modifier formats from assets", index.modifier_formats.size()));
  }
}

}  // namespace qmk
