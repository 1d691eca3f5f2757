// The localisation task: one body finds the files, several load them, several
// merge their keys share by share of the key map's shards, and the store
// swaps the merged shards into the index.
#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>

#include "scanner/full_scan_tasks.h"
#include "scanner/loc_duplicates.h"
#include "scanner/loc_loader.h"
#include "scanner/split_stage.h"

namespace qmk {

namespace {

// Bodies that load files, and shares the keys are merged in.
constexpr std::size_t kLoadBodies = 8;
constexpr std::size_t kMergeShares = 8;

// What the bodies of one run share.
struct LocRun {
  LocLoadPlan plan;
  LocShards shards;
  std::vector<LoadedLocFile> files;  // by position in the plan
  std::vector<LoadedLocTexts> texts;  // by position in the plan's text files
  std::atomic<std::size_t> next_file{0};
  std::atomic<std::size_t> merged_shares{0};
};

struct MergedShare {
  LocKeyShare share;
  std::optional<LocFileNotes> notes;         // given by the first share
  std::optional<VariableOutput> variables;  // given by the first share
  FileWordLists text_key_words;              // given by the first share
};

void store_localisation(const ScanTaskContext& ctx, std::vector<MergedShare>&& parts) {
  SymbolIndex& index = ctx.index;
  LocFileNotes notes;
  VariableOutput variables;
  FileWordLists text_key_words;
  for (MergedShare& part : parts) {
    if (part.notes) notes = std::move(*part.notes);
    if (part.variables) variables = std::move(*part.variables);
    if (!part.text_key_words.empty()) text_key_words = std::move(part.text_key_words);
  }
  replace_word_lists(index.loc_text_key_words, std::move(text_key_words));
  for (const LocScanMessage& m : notes.messages) ctx.messages.log(m.type, m.text);
  index.bad_bom_files.clear();
  for (const SharedStr& file : notes.bad_bom_files) index.bad_bom_files.insert(file);
  index.loc_file_keys.clear();
  for (auto& [file, keys] : notes.file_keys) index.loc_file_keys.insert(std::move(file), std::move(keys));
  // The next update counts the files just recorded.
  forget_loc_key_counts(index);
  LocKeyPairs duplicates = std::move(parts.front().share.duplicate_keys);
  for (std::size_t i = 1; i < parts.size(); ++i)
    duplicates.insert(parts[i].share.duplicate_keys.begin(), parts[i].share.duplicate_keys.end());
  index.duplicate_loc_keys.store(std::make_shared<const LocKeyPairTable>(std::move(duplicates)));
  // The shares together cover every shard, so each map is replaced whole.
  for (MergedShare& part : parts) replace_shards(index.duplicate_loc_key_exemptions, part.share.game_pairs);
  for (MergedShare& part : parts) replace_shards(index.localisation_keys, part.share.keys);
  // As for every kind: updates during the scan sweep until the rebuild.
  index.localisation_keys_by_file.clear();
  ctx.info(fmt::format("Total: Loaded {} localization keys ({} from game path)", index.localisation_keys.size(),
                       index.duplicate_loc_key_exemptions.size()));
  ctx.variables.give(VariableStore::Part::Localisation, std::move(variables));
}

std::vector<ScanStage> merge_stages(const ScanTaskContext& ctx, std::shared_ptr<LocRun> run) {
  return fan_out_stages(
      "localisation", run->shards.shares,
      [run](std::size_t share) {
        MergedShare out;
        if (share == 0) {
          out.notes = note_loc_files(run->plan, run->files);
          out.variables = take_loc_variables(run->files, run->texts);
          out.text_key_words = take_loc_key_words(run->plan, run->texts);
        }
        out.share = merge_loc_keys(run->plan, run->files, run->shards, share);
        // The last share to finish drops the parsed files, off the storing thread.
        if (run->merged_shares.fetch_add(1, std::memory_order_acq_rel) + 1 == run->shards.shares)
          std::vector<LoadedLocFile>().swap(run->files);
        return out;
      },
      [&ctx, run](std::vector<MergedShare>&& parts) {
        store_localisation(ctx, std::move(parts));
      });
}

std::vector<ScanStage> load_stages(const ScanTaskContext& ctx, std::shared_ptr<LocRun> run) {
  run->files.resize(run->plan.files.size());
  run->texts.resize(run->plan.text_files.size());
  const std::size_t total = run->plan.files.size() + run->plan.text_files.size();
  const std::size_t bodies = std::clamp<std::size_t>(total, 1, kLoadBodies);
  // Each body takes the next file not taken yet, so a few large files do not
  // hold up one body while the others wait.
  return fan_out_stages(
      "localisation", bodies,
      [run](std::size_t) {
        std::size_t loaded = 0;
        const std::size_t count = run->plan.files.size();
        for (std::size_t i = run->next_file.fetch_add(1); i < count + run->plan.text_files.size();
             i = run->next_file.fetch_add(1), ++loaded) {
          if (i >= count) {
            run->texts[i - count] = load_loc_texts(run->plan.text_files[i - count]);
            continue;
          }
          const LocFileJob& job = run->plan.files[i];
          run->files[i] = load_loc_file(job, run->plan.has_game && job.root == 0, run->shards);
        }
        return loaded;
      },
      [&ctx, run](std::vector<std::size_t>&&) { return merge_stages(ctx, run); });
}

}  // namespace

void add_localisation_task(const ScanTaskContext& ctx, std::vector<ScanStage>& out) {
  SymbolIndex& index = ctx.index;
  LocShards shards;
  shards.key_count = index.localisation_keys.shard_count();
  shards.key_of = [&map = index.localisation_keys](const SharedStr& key) { return map.shard_of(key); };
  shards.pair_count = index.duplicate_loc_key_exemptions.shard_count();
  shards.pair_of = [&set = index.duplicate_loc_key_exemptions](const LocKeyPair& pair) { return set.shard_of(pair); };
  shards.shares = std::min(kMergeShares, std::max(shards.key_count, shards.pair_count));
  out.push_back(make_stage(
      "localisation",
      [roots = ctx.input.roots, game = ctx.input.first_is_game, patterns = ctx.patterns(),
       shards = std::move(shards)]() {
        auto run = std::make_shared<LocRun>();
        run->plan = plan_localisation(roots, game, patterns);
        run->shards = shards;
        return run;
      },
      [&ctx](std::shared_ptr<LocRun>&& run) { return load_stages(ctx, std::move(run)); }));
}

}  // namespace qmk
