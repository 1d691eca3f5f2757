/*
 * Loads the modifier mappings and formats, each from rows built into the program and from an
 * optional JSON file. Reading and storing are separate steps: read_asset_tables() collects rows
 * and warnings into plain values, and store_asset_tables() later moves them into the index and
 * sends the messages.
 */
#include "scanner/asset_tables.h"

#include <fmt/format.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <system_error>

#include "data/modifier_tables.h"
#include "utils/file_text.h"

namespace qmk {

namespace fs = std::filesystem;

std::optional<AssetTable> parse_asset_table(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  // The last argument turns exceptions off; a syntax error gives a discarded value, which is
  // tested next.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  AssetTable out;
  out.reserve(doc.size());
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    // One value that is no string rejects the whole table, so a file is never taken in part.
    if (!it.value().is_string()) return std::nullopt;
    out.emplace_back(it.key(), it.value().get<std::string>());
  }
  return out;
}

std::vector<fs::path> default_asset_bases() {
  std::vector<fs::path> bases;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // If the link cannot be read, the working folder is the single base left.
  if (!ec && exe.has_parent_path()) {
    bases.push_back(exe.parent_path() / "..");
    bases.push_back(exe.parent_path());
  }
  bases.emplace_back(".");
  return bases;
}

namespace {

// The first base whose file reads and parses; a warning for each that exists
// but does not. None, silently, when no base holds the file.
std::optional<AssetTable> read_first(std::span<const fs::path> bases, std::string_view name,
                                     std::vector<std::string>& warnings) {
  for (const fs::path& base : bases) {
    const fs::path path = base / name;
    std::error_code ec;
    // An error while looking counts as an absent file and gives no warning.
    if (!fs::exists(path, ec)) continue;
    const std::optional<std::string> text = read_utf8_file(path);
    std::optional<AssetTable> table = text ? parse_asset_table(*text) : std::nullopt;
    if (table) return table;
    // The search goes on after a bad file, so a good one in a later base is still used and the
    // warning is kept beside it.
    warnings.push_back(fmt::format("Could not read {}: not a JSON object of strings", path.string()));
  }
  return std::nullopt;
}

ReadAssetTable read_table(std::string_view built_in, std::span<const fs::path> bases, std::string_view name) {
  ReadAssetTable out;
  out.built_in = parse_asset_table(built_in);
  out.file = read_first(bases, name, out.warnings);
  return out;
}

void insert_rows(ShardedMap<SharedStr, std::string>& target, std::optional<AssetTable> table) {
  // None means that nothing was read or parsed; the target keeps the rows it has.
  if (!table) return;
  for (auto& [name, text] : *table) target.insert(SharedStr(name), std::move(text));
}

void store_table(ShardedMap<SharedStr, std::string>& target, ReadAssetTable&& table, std::string_view what,
                 ScanMessageSink& messages) {
  for (const std::string& warning : table.warnings) messages.log(MessageType::Warning, warning);
  // The order matters: the file's rows go in second, to lie over built-in rows of the same name.
  insert_rows(target, std::move(table.built_in));
  insert_rows(target, std::move(table.file));
  // The count is the size of the whole map after both inserts, so a name in both tables counts
  // once.
  messages.log(MessageType::Info, fmt::format("Loaded {} modifier {} from assets", target.size(), what));
}

}  // namespace

ReadAssetTables read_asset_tables(std::span<const fs::path> bases) {
  return {read_table(embedded_modifier_mappings_text(), bases, "assets/modifier_mappings.json"),
          read_table(embedded_modifier_formats_text(), bases, "assets/modifier_formats.json")};
}

void store_asset_tables(SymbolIndex& index, ReadAssetTables&& tables, ScanMessageSink& messages) {
  store_table(index.modifier_mappings, std::move(tables.mappings), "mappings", messages);
  store_table(index.modifier_formats, std::move(tables.formats), "formats", messages);
}

void load_asset_tables(SymbolIndex& index, std::span<const fs::path> bases, ScanMessageSink& messages) {
  store_asset_tables(index, read_asset_tables(bases), messages);
}

}  // namespace qmk
