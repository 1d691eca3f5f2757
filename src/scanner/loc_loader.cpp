#include "scanner/loc_loader.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include <fmt/format.h>

#include "scanner/file_walk.h"
#include "utils/ascii_case.h"
#include "utils/file_text.h"
#include "utils/paths.h"
#include "utils/utf8.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kYml[] = {"yml"};
constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool is_separator(char c) { return c == '/' || c == '\\'; }

// The path's components, split at "/" and "\", empty ones dropped.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i < path.size() && !is_separator(path[i])) continue;
    if (i > start) out.push_back(path.substr(start, i - start));
    start = i + 1;
  }
  return out;
}

// A folder named exactly "replace" (letter case counts) on the way to the file.
bool in_replace_folder(std::string_view relative) {
  const std::vector<std::string_view> parts = components(relative);
  return parts.size() > 1 && std::find(parts.begin(), parts.end() - 1, "replace") != parts.end() - 1;
}

bool is_english_loc_path(std::string_view relative) {
  return ascii_lower(relative).find("english") != std::string::npos;
}

std::string file_key(const fs::path& path) { return to_forward_slashes(utf8_lossy(path.native())); }

// `key` below `root`, without the separator; the key itself when it lies elsewhere.
std::string_view relative_to(std::string_view root, std::string_view key) {
  if (!key_is_under(root, key) || key.size() == root.size()) return key;
  return key.substr(root.back() == '/' ? root.size() : root.size() + 1);
}

struct LocFilePath {
  fs::path path;
  std::string key;
  std::size_t relative_from = 0;  // where the part below the root starts in `key`
  std::string_view relative() const { return std::string_view(key).substr(relative_from); }
};

// The root's English `.yml` files in load order.
std::vector<LocFilePath> english_files(std::string_view root, const fs::path& folder, const IgnorePatterns& patterns) {
  std::vector<LocFilePath> files;
  for (fs::path& path : collect_files(folder, kYml, patterns, false)) {
    // The extension must be "yml" exactly; "YML" is not a localisation file.
    if (file_extension(path.filename().native()) != "yml") continue;
    LocFilePath file{std::move(path), {}, 0};
    file.key = file_key(file.path);
    file.relative_from = file.key.size() - relative_to(root, file.key).size();
    if (is_english_loc_path(file.relative())) files.push_back(std::move(file));
  }
  std::stable_sort(files.begin(), files.end(),
                   [](const LocFilePath& a, const LocFilePath& b) { return loc_file_order(a.relative(), b.relative()); });
  return files;
}

class Loader {
 public:
  explicit Loader(LocScanResult& out) : out_(out) {}

  void load_root(std::string_view root, bool is_game, const IgnorePatterns& patterns) {
    LocEntryMap entries;
    std::vector<LocEntry> replaced;
    // Read only where it lies inside the root: a linked folder is not followed.
    if (const auto folder = real_folder_below(fs::path(std::string(root)), "localisation")) {
      std::uint64_t key_count = 0;
      std::uint32_t file_count = 0;
      for (const LocFilePath& file : english_files(root, *folder, patterns)) {
        const auto added = load_file(file, is_game, entries, replaced);
        if (!added) continue;
        ++file_count;
        key_count += *added;
      }
      if (file_count > 0)
        message(MessageType::Info, fmt::format("Loaded {} keys from {} files ({})", key_count, file_count,
                                               is_game ? "game path" : "workspace root"));
    }
    out_.root_entries.push_back(std::move(entries));
    out_.root_replaced.push_back(std::move(replaced));
  }

 private:
  // The number of the file's entries; none when it could not be read as text.
  std::optional<std::size_t> load_file(const LocFilePath& file, bool is_game, LocEntryMap& entries,
                                       std::vector<LocEntry>& replaced) {
    FileBytes read = read_regular_file(file.path);
    if (!read.bytes) {
      message(MessageType::Error, fmt::format("Failed to read localization file {}: {}", file.key, read.message));
      return std::nullopt;
    }
    if (has_bad_bom(*read.bytes)) out_.bad_bom_files.insert(SharedStr(file.key));
    if (!is_valid_utf8(*read.bytes)) {
      message(MessageType::Error,
              fmt::format("Failed to read localization file {}: the file is not valid UTF-8", file.key));
      return std::nullopt;
    }
    LocFile parsed = parse_localisation(*read.bytes, file.key);
    read.bytes.reset();
    const SharedStr language(parsed.language ? std::string_view(*parsed.language) : std::string_view("unknown"));
    const std::size_t count = parsed.entries.size();
    if (count == 0) message(MessageType::Warning, fmt::format("No keys found in localization file: {}", file.key));
    LocFileKeys keys{language, {}};
    keys.keys.reserve(count);
    for (auto& [key, entry] : parsed.entries) {
      keys.keys.push_back(key);
      LocKeyPair pair{language, key};
      if (is_game) out_.game_keys.insert(pair);
      if (!seen_.insert(pair).second) out_.duplicate_keys.insert(std::move(pair));
      auto [it, created] = entries.try_emplace(key, std::move(entry));
      if (!created) replaced.push_back(std::exchange(it->second, std::move(entry)));
    }
    out_.file_keys.emplace_back(SharedStr(file.key), std::move(keys));
    return count;
  }

  void message(MessageType type, std::string text) { out_.messages.push_back({type, std::move(text)}); }

  LocScanResult& out_;
  LocKeyPairs seen_;
};

}  // namespace

bool has_bad_bom(std::string_view bytes) {
  if (!bytes.starts_with(kBom)) return true;
  return bytes.substr(kBom.size()).starts_with(kBom);
}

bool loc_file_order(std::string_view a, std::string_view b) {
  const bool ra = in_replace_folder(a);
  const bool rb = in_replace_folder(b);
  if (ra != rb) return rb;
  const std::vector<std::string_view> ca = components(a);
  const std::vector<std::string_view> cb = components(b);
  return std::lexicographical_compare(ca.begin(), ca.end(), cb.begin(), cb.end());
}

LocScanResult load_localisation_task(std::span<const std::string> roots, bool first_is_game,
                                     const IgnorePatterns& patterns) {
  LocScanResult out;
  Loader loader(out);
  for (std::size_t i = 0; i < roots.size(); ++i)
    loader.load_root(roots[i], first_is_game && roots.size() >= 2 && i == 0, patterns);
  return out;
}

}  // namespace qmk
