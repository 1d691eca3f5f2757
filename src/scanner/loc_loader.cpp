/*
 * Loads the localisation files of the scan roots and merges their keys into sharded tables.
 * plan_localisation lists the files in load order and marks those at their place; load_loc_file
 * and load_loc_texts then read one job each; the note, take and merge functions combine the
 * results, which must stand in the same order as the plan's lists. Loading sorts a file's entries
 * into one list per share, and merge_loc_keys handles a single share. load_localisation_task runs
 * the whole chain one step after another with default shards.
 */
#include "scanner/loc_loader.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include <absl/container/flat_hash_map.h>
#include <fmt/format.h>

#include "index/scan_roots.h"
#include "parser/loc_key_words.h"
#include "scanner/file_walk.h"
#include "scanner/scan_files.h"
#include "scanner/scan_kinds.h"
#include "utils/ascii_case.h"
#include "utils/file_text.h"
#include "utils/paths.h"
#include "utils/text_lines.h"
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
  // Runs one step past the end so that the last component is closed too: "a//b\c" gives a, b and
  // c.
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
  // The last component is the file name and does not count, so "replace/a.yml" is in such a folder
  // and "x/replace" is not. The size check also keeps end() - 1 valid for an empty path.
  return parts.size() > 1 && std::find(parts.begin(), parts.end() - 1, "replace") != parts.end() - 1;
}

std::string file_key(const fs::path& path) { return to_forward_slashes(utf8_lossy(path.native())); }

// `key` below `root`, without the separator; the key itself when it lies elsewhere.
std::string_view relative_to(std::string_view root, std::string_view key) {
  if (!key_is_under(root, key) || key.size() == root.size()) return key;
  // A root such as "/" already ends in the separator; otherwise one more character is skipped, so
  // "/mod" and "/mod/localisation/a.yml" give "localisation/a.yml".
  return key.substr(root.back() == '/' ? root.size() : root.size() + 1);
}

// The root's English `.yml` files, and those of other languages, each in load order.
void add_root_files(std::size_t root_index, std::string_view root, const fs::path& folder,
                    const IgnorePatterns& patterns, LocLoadPlan& plan) {
  // Holds an offset instead of a view because sorting moves the jobs, and a moved short string
  // takes its characters along to a new address.
  struct Found {
    LocFileJob job;
    std::size_t relative_from = 0;  // where the part below the root starts in the key
    std::string_view relative() const { return std::string_view(job.key).substr(relative_from); }
  };
  std::vector<Found> files, texts;
  for (fs::path& path : collect_files(folder, kYml, patterns, false)) {
    Found file{LocFileJob{root_index, std::move(path), {}}, 0};
    file.job.key = file_key(file.job.path);
    // For root "/mod" and key "/mod/localisation/a.yml" this is 23 - 18 = 5; a key outside the
    // root gives 0.
    file.relative_from = file.job.key.size() - relative_to(root, file.job.key).size();
    if (kind_reads_key(ScanKind::Localisation, file.relative()))
      files.push_back(std::move(file));
    else if (kind_reads_key(ScanKind::LocalisationTexts, file.relative()))
      texts.push_back(std::move(file));
  }
  for (auto [found, out] : {std::pair{&files, &plan.files}, std::pair{&texts, &plan.text_files}}) {
    std::stable_sort(found->begin(), found->end(),
                     [](const Found& a, const Found& b) { return loc_file_order(a.relative(), b.relative()); });
    for (Found& file : *found) out->push_back(std::move(file.job));
  }
}

// The shards of `count` that one share takes, and where each lands in it.
struct ShareSlots {
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::vector<std::size_t> slot;  // by shard; npos when another share takes it
  std::vector<std::size_t> shards;

  ShareSlots(std::size_t count, std::size_t share, std::size_t shares) : slot(count, npos) {
    // Follows the same rule as the modulo in load_loc_file: with 8 shards and 3 shares, share 1
    // gets shards 1, 4 and 7, and slot[4] is 1. `shares` must not be 0, or the loop would not end.
    for (std::size_t s = share; s < count; s += shares) {
      slot[s] = shards.size();
      shards.push_back(s);
    }
  }
};

// Fresh tables, one per shard of the share, each sized for the entries that go to it.
template <class Table>
std::vector<std::pair<std::size_t, Table>> share_tables(const ShareSlots& slots, const std::vector<std::size_t>& sizes) {
  std::vector<std::pair<std::size_t, Table>> out;
  out.reserve(slots.shards.size());
  for (std::size_t i = 0; i < slots.shards.size(); ++i) {
    out.emplace_back(slots.shards[i], Table(0, SeededHash{detail::new_map_seed()}, KeyFormEq{}));
    out.back().second.reserve(sizes[i]);
  }
  return out;
}

// Marks each file a later root replaces (a file at the same path below it,
// or a folder of the descriptor's replace_path) as not at its place.
void mark_files_at_place(std::span<const std::string> roots, std::vector<LocFileJob>& files) {
  const std::vector<std::string> replaced = scan_replace_paths();
  absl::flat_hash_set<std::string_view> later;  // paths below their roots, of the roots after the current one
  std::size_t current = roots.size();
  std::vector<std::string_view> own;
  // Paths wait in `own` until their root is done, so files of one root never hide each other.
  auto close_root = [&] {
    later.insert(own.begin(), own.end());
    own.clear();
  };
  // Walks backwards, so a root's files are judged after those of all later roots; this needs the
  // list grouped by ascending root, as plan_localisation builds it. If roots 0 and 1 are the only
  // ones and both hold localisation/a.yml, the one of root 1 is at its place and the one of root 0
  // is not.
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    if (it->root != current) {
      close_root();
      current = it->root;
    }
    const std::string_view relative = relative_to(roots[it->root], it->key);
    own.push_back(relative);
    const bool last_root = it->root + 1 == roots.size();
    it->at_place = !later.contains(relative) && (last_root || !is_replaced(relative, replaced));
  }
}

}  // namespace

LocLoadPlan plan_localisation(std::span<const std::string> roots, bool first_is_game, const IgnorePatterns& patterns) {
  LocLoadPlan plan;
  plan.roots = roots.size();
  plan.has_game = first_is_game && roots.size() >= 2;
  for (std::size_t i = 0; i < roots.size(); ++i) {
    // Read only where it lies inside the root: a linked folder is not followed.
    if (const auto folder = real_folder_below(fs::path(roots[i]), "localisation"))
      add_root_files(i, roots[i], *folder, patterns, plan);
  }
  mark_files_at_place(roots, plan.files);
  mark_files_at_place(roots, plan.text_files);
  return plan;
}

LoadedLocTexts load_loc_texts(const LocFileJob& job) {
  LoadedLocTexts out;
  if (!job.at_place) return out;
  FileBytes read = read_regular_file(job.path);
  // A text file that cannot be read or is not valid UTF-8 gives an empty result and no message,
  // unlike in load_loc_file.
  if (!read.bytes || !is_valid_utf8(*read.bytes)) return out;
  extract_text_variables(skip_bom(*read.bytes), true, job.key, out.variables);
  out.key_words = loc_key_words(*read.bytes);
  return out;
}

LoadedLocFile load_loc_file(const LocFileJob& job, bool game, const LocShards& shards) {
  LoadedLocFile out;
  FileBytes read = read_regular_file(job.path);
  if (!read.bytes) {
    out.failure = std::move(read.message);
    return out;
  }
  // Set before the UTF-8 check so that a file rejected there still has its mark reported.
  out.bad_bom = has_bad_bom(*read.bytes);
  if (!is_valid_utf8(*read.bytes)) {
    out.failure = "the file is not valid UTF-8";
    return out;
  }
  out.parsed = parse_localisation(*read.bytes, job.key);
  // Keys are kept from every root's file, variable sites only from the one at its place.
  if (job.at_place) extract_text_variables(skip_bom(*read.bytes), true, job.key, out.variables);
  read.bytes.reset();
  // The same fallback word as in update_loc_file_keys, so pairs from a scan and from an update
  // compare equal.
  out.language = SharedStr(out.parsed.language ? std::string_view(*out.parsed.language) : std::string_view("unknown"));
  const std::size_t shares = std::max<std::size_t>(shards.shares, 1);
  out.keys_by_share.resize(shares);
  if (game) out.pairs_by_share.resize(shares);
  // The lists hold pointers into out.parsed.entries, so the entries must stay where they are until
  // merge_loc_keys has run. With 3 shares, shard 7 goes to list 1. Without a key_of function every
  // key falls into shard 0.
  for (auto& item : out.parsed.entries) {
    const auto key_shard = static_cast<std::uint32_t>(shards.key_of ? shards.key_of(item.first) : 0);
    out.keys_by_share[key_shard % shares].push_back({&item, key_shard});
    if (!game) continue;
    const auto pair_shard = static_cast<std::uint32_t>(shards.pair_of ? shards.pair_of({out.language, item.first}) : 0);
    out.pairs_by_share[pair_shard % shares].push_back({&item, pair_shard});
  }
  return out;
}

LocFileNotes note_loc_files(const LocLoadPlan& plan, std::span<const LoadedLocFile> files) {
  LocFileNotes out;
  const auto message = [&out](MessageType type, std::string text) { out.messages.push_back({type, std::move(text)}); };
  std::uint64_t key_count = 0;
  std::uint32_t file_count = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const LocFileJob& job = plan.files[i];
    const LoadedLocFile& file = files[i];
    if (file.bad_bom) out.bad_bom_files.insert(SharedStr(job.key));
    // A file that failed gives an error and no recorded keys, and stays out of the totals.
    if (file.failure) {
      message(MessageType::Error, fmt::format("Failed to read localization file {}: {}", job.key, *file.failure));
    } else {
      const std::size_t count = file.parsed.entries.size();
      if (count == 0) message(MessageType::Warning, fmt::format("No keys found in localization file: {}", job.key));
      ++file_count;
      key_count += count;
      LocFileKeys keys{file.language, {}};
      keys.keys.reserve(count);
      for (const auto& [key, entry] : file.parsed.entries) keys.keys.push_back(key);
      out.file_keys.emplace_back(SharedStr(job.key), std::move(keys));
    }
    // The root's line follows its last file.
    if (i + 1 < files.size() && plan.files[i + 1].root == job.root) continue;
    if (file_count > 0)
      message(MessageType::Info, fmt::format("Loaded {} keys from {} files ({})", key_count, file_count,
                                             plan.has_game && job.root == 0 ? "game path" : "workspace root"));
    key_count = 0;
    file_count = 0;
  }
  return out;
}

VariableOutput take_loc_variables(std::span<LoadedLocFile> files, std::span<LoadedLocTexts> texts) {
  VariableOutput out;
  for (LoadedLocFile& file : files) append_occurrences(out, std::move(file.variables));
  for (LoadedLocTexts& text : texts) append_occurrences(out, std::move(text.variables));
  return out;
}

FileWordLists take_loc_key_words(const LocLoadPlan& plan, std::span<LoadedLocTexts> texts) {
  FileWordLists out;
  // Files not at their place were never read and get no entry; one that failed to read still gets
  // one, with the list left unfilled.
  for (std::size_t i = 0; i < texts.size() && i < plan.text_files.size(); ++i)
    if (plan.text_files[i].at_place) out.emplace_back(plan.text_files[i].key, std::move(texts[i].key_words));
  return out;
}

// Each entry sits in exactly one share's list and is moved out of its file here, so this runs once
// per share; different shares touch different entries. The layers of a key come out in plan order,
// the later root's file last.
LocKeyShare merge_loc_keys(const LocLoadPlan& plan, std::span<LoadedLocFile> files, const LocShards& shards,
                           std::size_t share) {
  const std::size_t shares = std::max<std::size_t>(shards.shares, 1);
  const ShareSlots key_slots(shards.key_count, share, shares);
  const ShareSlots pair_slots(shards.pair_count, share, shares);
  // Sized once: there are at most as many keys as entries.
  std::vector<std::size_t> key_sizes(key_slots.shards.size());
  std::vector<std::size_t> pair_sizes(pair_slots.shards.size());
  absl::flat_hash_map<std::string_view, std::string_view> language_of_file;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const LoadedLocFile& file = files[i];
    if (file.failure) continue;
    // Collected for all files first, to tell the language of a layer from its file below. These
    // are views into the plan and the files, not copies.
    language_of_file.try_emplace(plan.files[i].key, file.language.view());
    for (const auto& placed : file.keys_by_share[share]) ++key_sizes[key_slots.slot[placed.shard]];
    if (!file.pairs_by_share.empty())
      for (const auto& placed : file.pairs_by_share[share]) ++pair_sizes[pair_slots.slot[placed.shard]];
  }
  LocKeyShare out;
  out.keys = share_tables<LocKeyTable>(key_slots, key_sizes);
  out.game_pairs = share_tables<LocPairTable>(pair_slots, pair_sizes);
  for (LoadedLocFile& file : files) {
    if (file.failure) continue;
    if (!file.pairs_by_share.empty())
      for (const auto& placed : file.pairs_by_share[share])
        out.game_pairs[pair_slots.slot[placed.shard]].second.try_emplace(LocKeyPair{file.language, placed.item->first});
    for (const auto& placed : file.keys_by_share[share]) {
      const SharedStr& key = placed.item->first;
      LocEntry& entry = placed.item->second;
      bool created = false;
      // lazy_emplace runs the callback only when the key is absent, so `entry` is moved from only
      // then and is still whole for push_layer below.
      auto it = out.keys[key_slots.slot[placed.shard]].second.lazy_emplace(key, [&](const auto& construct) {
        created = true;
        construct(key, LayeredValue<LocEntry>(std::move(entry)));
      });
      if (created) continue;
      // A later file defines the key again: a duplicate when an earlier one
      // did in the same language.
      for (const LocEntry& layer : it->second.layers()) {
        // A key that two files define in different languages is layered too, but is no duplicate.
        const auto language = language_of_file.find(layer.file.view());
        if (language != language_of_file.end() && language->second == file.language.view()) {
          out.duplicate_keys.insert(LocKeyPair{file.language, key});
          break;
        }
      }
      it->second.push_layer(std::move(entry));
    }
  }
  return out;
}

bool has_bad_bom(std::string_view bytes) {
  // A missing mark is as bad as a doubled one: an empty file gives true, exactly one mark gives
  // false.
  if (!bytes.starts_with(kBom)) return true;
  return bytes.substr(kBom.size()).starts_with(kBom);
}

bool loc_file_order(std::string_view a, std::string_view b) {
  const bool ra = in_replace_folder(a);
  const bool rb = in_replace_folder(b);
  // Files in a replace folder come after all others of their root, so their layers are added
  // later.
  if (ra != rb) return rb;
  const std::vector<std::string_view> ca = components(a);
  const std::vector<std::string_view> cb = components(b);
  // Compares folder by folder: "a/z.yml" comes before "a-b/c.yml", whereas comparing the plain
  // text would put "-" ahead of "/".
  return std::lexicographical_compare(ca.begin(), ca.end(), cb.begin(), cb.end());
}

LocScanResult load_localisation_task(std::span<const std::string> roots, bool first_is_game,
                                     const IgnorePatterns& patterns) {
  const LocLoadPlan plan = plan_localisation(roots, first_is_game, patterns);
  std::vector<LoadedLocFile> files;
  files.reserve(plan.files.size());
  for (const LocFileJob& job : plan.files) files.push_back(load_loc_file(job, plan.has_game && job.root == 0, {}));
  std::vector<LoadedLocTexts> texts;
  texts.reserve(plan.text_files.size());
  for (const LocFileJob& job : plan.text_files) texts.push_back(load_loc_texts(job));
  LocScanResult out;
  out.notes = note_loc_files(plan, files);
  out.variables = take_loc_variables(files, texts);
  out.text_key_words = take_loc_key_words(plan, texts);
  LocKeyShare share = merge_loc_keys(plan, files, {}, 0);
  // front() needs the default shards to give at least one key table and one pair table.
  out.keys = std::move(share.keys.front().second);
  out.game_keys = std::move(share.game_pairs.front().second);
  out.duplicate_keys = std::move(share.duplicate_keys);
  return out;
}

}  // namespace qmk
