/*
 * Builds the stages that read scripted triggers, effects and localisation, ideologies, traits,
 * sprites, ideas, characters, and the variables and event targets of the scripts. Bodies parse the
 * selected files into their own outputs, and stores move these into the index. The variable scan
 * is cut into slices whose outputs are joined before one store takes them. Variables do not go
 * into the index here: the sprite and script tasks give them to the shared variable store as
 * separate parts.
 */
#include <algorithm>
#include <span>
#include <tuple>

#include "extract/ideologies.h"
#include "index/scan_roots.h"
#include "scanner/full_scan_tasks.h"
#include "scanner/split_stage.h"
#include "scanner/scan_jobs.h"

namespace qmk {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

namespace {

// Like store_kind: the reverse map is emptied after the store.
template <class R>
void store_occurrences(OccurrenceMap<R>& map, ReverseFileMap& reverse, OccurrenceOutput<R>&& out) {
  // No ordering by scan root takes place: a list goes in as the join of the slices left it.
  map.clear();
  for (auto& [name, list] : out) map.insert(SharedStr(name), std::move(list));
  reverse.clear();
}

// What one slice of the variable scan gives.
struct Occurrences {
  // Ends in the variable store, while the other two outputs go into the index.
  VariableOutput variables;
  EventTargetOutput event_targets;
  // A sequence, not a map by name, so joining slices is plain appending with no merging of equal
  // names.
  ScriptWordOutput words;
};

// The parts of a sliced scan as one output, in slice order.
Occurrences join_occurrences(std::vector<Occurrences>&& parts) {
  Occurrences all;
  // Without this return, front() below would be called on an empty vector.
  if (parts.empty()) return all;
  all = std::move(parts.front());
  // The first part has become the result, so appending starts at the second: of three parts, 0 is
  // moved whole and 1 and 2 are added to it. With one part the span is empty and the loop does
  // nothing.
  for (auto& part : std::span(parts).subspan(1)) {
    append_occurrences(all.variables, std::move(part.variables));
    append_occurrences(all.event_targets, std::move(part.event_targets));
    all.words.insert(all.words.end(), std::make_move_iterator(part.words.begin()),
                     std::make_move_iterator(part.words.end()));
  }
  return all;
}

}  // namespace

void add_script_tasks(const ScanTaskContext& ctx, std::vector<ScanStage>& out) {
  SymbolIndex& index = ctx.index;

  out.push_back(make_stage(
      "scripted definitions",
      [triggers = ctx.select(ScanKind::ScriptedTriggers), effects = ctx.select(ScanKind::ScriptedEffects),
       locs = ctx.select(ScanKind::ScriptedLocalisation), patterns = ctx.patterns()]() {
        std::tuple<LayeredOutput<ScriptedDefinitionRecord>, LayeredOutput<ScriptedDefinitionRecord>,
                   LayeredOutput<DefinitionRecord>>
            r;
        scan_scripted_trigger_files(triggers, patterns, std::get<0>(r));
        // Effects go through the trigger scanner because both give ScriptedDefinitionRecord.
        // Nothing but the tuple position tells them apart afterwards, so it must match the store
        // below.
        scan_scripted_trigger_files(effects, patterns, std::get<1>(r));
        scan_scripted_localisation_files(locs, patterns, std::get<2>(r));
        return r;
      },
      [&ctx, &index](auto&& r) {
        const std::size_t t =
            store_kind(ctx, index.scripted_triggers, index.scripted_triggers_by_file, std::move(std::get<0>(r)));
        const std::size_t e =
            store_kind(ctx, index.scripted_effects, index.scripted_effects_by_file, std::move(std::get<1>(r)));
        const std::size_t l = store_kind(ctx, index.scripted_localisation, index.scripted_localisation_by_file,
                                         std::move(std::get<2>(r)));
        ctx.info(fmt::format("Total: Loaded {} scripted triggers, {} scripted effects, {} scripted locs", t, e, l));
      }));

  out.push_back(make_stage(
      "ideologies",
      [files = ctx.select(ScanKind::Ideologies), patterns = ctx.patterns()]() {
        // One pass over the files fills both outputs, which is why the two kinds share a task.
        std::pair<LayeredOutput<IdeologyRecord>, LayeredOutput<SubIdeologyRecord>> r;
        scan_ideology_files(files, patterns, r.first, r.second);
        return r;
      },
      [&ctx, &index](auto&& r) {
        const std::size_t i = store_kind(ctx, index.ideologies, index.ideologies_by_file, std::move(r.first));
        const std::size_t s = store_kind(ctx, index.sub_ideologies, index.sub_ideologies_by_file, std::move(r.second));
        ctx.info(fmt::format("Total: Loaded {} ideologies and {} sub-ideologies", i, s));
      }));

  out.push_back(make_stage(
      "traits",
      [unit = ctx.select(ScanKind::UnitLeaderTraits), country = ctx.select(ScanKind::CountryLeaderTraits),
       traits = ctx.select(ScanKind::Traits), scientist = ctx.select(ScanKind::ScientistTraits),
       roots = ctx.input.roots, patterns = ctx.patterns()]() {
        // Root by root, so a later root's trait is in force over an earlier
        // root's of the same name in any of the three folders; within a root
        // the folders keep their order.
        struct TraitFile {
          std::size_t root;
          std::size_t list;
          // Points into the file lists captured by the body, which stay unchanged while it runs.
          const std::filesystem::path* path;
        };
        // The position in this array is the tie-break within a root, so reordering the rows
        // changes the order in which traits are scanned.
        const std::pair<const Paths*, std::string_view> lists[] = {
            {&unit, "Unit Leader Trait"}, {&country, "Country Leader Trait"}, {&traits, "Trait"},
            {&scientist, "Scientist Trait"}};
        std::vector<TraitFile> files;
        for (std::size_t l = 0; l < std::size(lists); ++l)
          for (const std::filesystem::path& path : *lists[l].first)
            files.push_back({root_index_of_path(roots, path.native()).value_or(0), l, &path});
        // Unit leader files of root 1, scientist files of root 0 and unit leader files of root 0
        // come out as root 0 unit, root 0 scientist, root 1 unit. The sort is stable, so files of
        // one root and list keep the order select gave them.
        std::stable_sort(files.begin(), files.end(), [](const TraitFile& a, const TraitFile& b) {
          return a.root != b.root ? a.root < b.root : a.list < b.list;
        });
        LayeredOutput<TraitRecord> result;
        for (const TraitFile& file : files) {
          // The scanners take a list of files, so each file is passed as a span of one. Passing
          // whole lists would lose the order just made.
          const std::span<const std::filesystem::path> one(file.path, 1);
          // Compares addresses, not contents, to find the list that needs its own scanner; that
          // one takes no label.
          if (lists[file.list].first == &scientist)
            scan_scientist_trait_files(one, patterns, result);
          else
            scan_trait_files(one, patterns, lists[file.list].second, result);
        }
        return result;
      },
      [&ctx, &index](LayeredOutput<TraitRecord>&& r) {
        ctx.info(fmt::format("Total: Loaded {} traits", store_kind(ctx, index.traits, index.traits_by_file, std::move(r))));
      }));

  // The sprites of the interface files, and the variables their ".gui" texts read.
  out.push_back(make_stage(
      "sprites",
      [files = ctx.select(ScanKind::Interface), patterns = ctx.patterns(), &target = index.sprites,
       roots = ctx.input.roots]() {
        LayeredOutput<SpriteRecord> sprites;
        VariableOutput variables;
        scan_sprite_files(files, patterns, sprites, &variables);
        // Same steps as single_map_task, written out because the body has a second result, the
        // variables, to bring to the store.
        return std::pair(kind_shard_tables(target, std::move(sprites), roots), std::move(variables));
      },
      [&ctx, &index](auto&& r) {
        replace_shards(index.sprites, r.first);
        // Emptied after the swap, as single_map_task does for its kinds.
        index.sprites_by_file.clear();
        ctx.info(fmt::format("Total: Loaded {} sprite definitions", index.sprites.size()));
        ctx.variables.give(VariableStore::Part::Interface, std::move(r.second));
      }));
  out.push_back(single_map_task<IdeaRecord>(ctx, "ideas", ctx.select(ScanKind::Ideas), scan_idea_files,
                                            index.ideas, index.ideas_by_file, "Total: Loaded {} ideas"));
  out.push_back(single_map_task<CharacterRecord>(ctx, "characters", ctx.select(ScanKind::Characters),
                                                 scan_character_files, index.characters, index.characters_by_file,
                                                 "Total: Loaded {} characters"));

  // Every script file: the longest task, so it runs in slices.
  for (ScanStage& stage : split_stages(
           "variables and event targets", ctx.select(ScanKind::VariablesAndEventTargets),
           [patterns = ctx.patterns()](std::span<const std::filesystem::path> files) {
             // A slice fills an output of its own, so slices share no result and need no lock.
             Occurrences r;
             scan_variable_files(files, patterns, r.variables, r.event_targets, r.words);
             return r;
           },
           [&ctx, &index](std::vector<Occurrences>&& parts) {
             Occurrences all = join_occurrences(std::move(parts));
             // Goes false before the event targets are replaced and their by-file map is emptied,
             // so it does not stay true over a map that has just lost its entries.
             index.occurrence_files_listed.store(false, std::memory_order_release);
             store_occurrences(index.event_targets, index.event_targets_by_file, std::move(all.event_targets));
             replace_word_lists(index.script_words, std::move(all.words));
             // Given once for all slices, after the join, so the Scripts part arrives whole.
             ctx.variables.give(VariableStore::Part::Scripts, std::move(all.variables));
           }))
    out.push_back(std::move(stage));
}

}  // namespace qmk
