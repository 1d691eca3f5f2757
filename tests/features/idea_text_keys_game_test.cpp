#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "features/hover/loc_patterns.h"
#include "features/rename/site_search.h"
#include "features/rename/workspace_rename.h"
#include "index/symbol_index.h"
#include "parser/parser.h"
#include "rules/text_key_values.h"
#include "support/game_scan.h"
#include "support/game_survey.h"
#include "utils/file_text.h"
#include "utils/line_index.h"
#include "utils/text_lines.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

const fs::path kGame = fs::path(QMK_REFERENCE_DIR) / "game";

enum class Place { Key, Value, Quoted, Entry };

struct Token {
  LineColRange range;
  Place place;
  std::string key;
};

bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// A whole word outside comments: line, byte start and end.
struct Word {
  std::uint32_t line;
  std::uint32_t start;
  std::uint32_t end;
  std::string_view text;
};

std::vector<Word> words_of(std::string_view text) {
  std::vector<Word> out;
  ProtocolLineReader reader(text);
  CommentCutter without_comment(true);
  std::uint32_t number = 0;
  for (std::string_view line; reader.next(line); ++number) {
    line = without_comment(line);
    for (std::size_t i = 0; i < line.size();) {
      if (!is_word_byte(line[i])) {
        ++i;
        continue;
      }
      std::size_t end = i;
      while (end < line.size() && is_word_byte(line[end])) ++end;
      out.push_back(
          Word{number, static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(end), line.substr(i, end - i)});
      i = end;
    }
  }
  return out;
}

// What the survey counts: uses by how they are written, the uses a rename
// misses, the occurrences that are no use, and the files a refusal misses.
struct Counts {
  std::size_t files = 0;
  std::size_t uses = 0;
  std::size_t edited = 0;
  // `removed`: values of a key that reads a text key elsewhere, which the file's place stops counting.
  std::map<std::string, std::pair<std::size_t, std::string>> uses_by_key, missed, not_a_use, unfound, removed;
  using ByKey = std::map<std::string, std::pair<std::size_t, std::string>>;
  static void merge(ByKey& into, const ByKey& from) {
    for (const auto& [k, seen] : from) {
      auto& held = into[k];
      if (held.first == 0 || seen.second < held.second) held.second = seen.second;
      held.first += seen.first;
    }
  }
  void add(const Counts& o) {
    files += o.files;
    uses += o.uses;
    edited += o.edited;
    merge(uses_by_key, o.uses_by_key);
    merge(missed, o.missed);
    merge(not_a_use, o.not_a_use);
    merge(unfound, o.unfound);
    merge(removed, o.removed);
  }
};

void note(std::map<std::string, std::pair<std::size_t, std::string>>& into, const std::string& key,
          const std::string& where) {
  // The first place by path, whatever order the tasks take the files in.
  auto& seen = into[key];
  if (seen.first++ == 0 || where < seen.second) seen.second = where;
}

constexpr std::string_view kNewName = "qmk_renamed";

// One file: each whole word that is an idea's name or description key and
// stands as a use of a text key (the value of a key the game reads as one,
// or "$key$" in a quoted value) is edited by that idea's rename, to the
// renamed key; the refusal's search finds the file.
void survey_file(const std::string& path, const std::map<std::string, std::string, std::less<>>& idea_of_key,
                 Counts& c) {
  const auto text = read_disk_text(fs::path(path));
  if (!text) return;
  const auto any = [&](std::string_view t) {
    const std::vector<Word> all = words_of(t);
    return std::any_of(all.begin(), all.end(), [&](const Word& w) { return idea_of_key.contains(w.text); });
  };
  if (!any(*text)) return;
  const ParsedFile parse = parse_script(*text);
  std::vector<Word> found;
  for (const Word& w : words_of(parse.text_view()))
    if (idea_of_key.contains(w.text)) found.push_back(w);
  // Words count in the parse's text, edits in the file's, which may start with a byte-order mark.
  const bool bom = has_bom(*text) && parse.text_view().size() + 3 == text->size();
  const LineIndex file_lines(*text);
  const auto position_of = [&](const Word& w) {
    const std::uint32_t shift = bom && w.line == 0 ? 3 : 0;
    const Range r = file_lines.to_lsp_range(LineColRange{w.line, w.start + shift, w.line, w.end + shift});
    return std::pair(r.start.line, r.start.character);
  };
  std::vector<Token> tokens;
  collect_script_tokens(parse.items, parse.text_view(), std::string(), tokens,
                        [](const std::string&, const std::string& key) { return key; });
  const std::string relative = fs::relative(fs::path(path), kGame).generic_string();
  const TextKeyFile place = text_key_file_at(relative);
  const LineIndex lines(parse.text_view());
  const std::vector<std::uint32_t>& starts = lines.line_starts();
  // The edits of each idea's rename in this file, as (line, start byte) -> new text.
  std::map<std::string, std::map<std::pair<std::uint32_t, std::uint32_t>, std::string>> edits_of;
  bool counted = false;
  for (const Word& w : found) {
    const auto at = std::upper_bound(tokens.begin(), tokens.end(), std::pair(w.line, w.start),
                                     [](const auto& p, const Token& t) {
                                       return p < std::pair(t.range.start_line, t.range.start_col);
                                     });
    if (at == tokens.begin() || !holds(std::prev(at)->range, w.line, w.start)) continue;
    const Token& token = *std::prev(at);
    const std::string_view line = parse.text_view().substr(starts[w.line]);
    std::string how;
    if (token.place == Place::Value || (token.place == Place::Quoted && token.range.start_col + 1 == w.start &&
                                        token.range.end_col == w.end + 1 && token.range.start_line == w.line)) {
      const bool whole =
          token.place == Place::Quoted || (token.range.start_col == w.start && token.range.end_col == w.end);
      if (whole && text_key_value(token.key, place) != TextKeyValue::None) how = token.key;
    }
    // "idea_desc|key": the text the key after the bar chooses.
    const std::uint32_t quote = token.place == Place::Quoted ? 1 : 0;
    const bool last = token.range.end_line == w.line && token.range.end_col == w.end + quote;
    if (how.empty() && (token.place == Place::Value || token.place == Place::Quoted) && last && w.start > 0 &&
        line[w.start - 1] == '|' && text_key_value(token.key, place) != TextKeyValue::None)
      how = token.key + " after \"|\"";
    if (how.empty() && token.place == Place::Quoted && w.start > 0 && line[w.start - 1] == '$' &&
        w.end < line.size() && (line[w.end] == '$' || line[w.end] == '|'))
      how = "$key$ in a string";
    const std::string where = relative + ":" + std::to_string(w.line + 1) + " " + std::string(w.text);
    const bool whole_value = token.range.start_line == w.line && token.range.end_line == w.line &&
                             token.range.end_col - token.range.start_col ==
                                 w.end - w.start + (token.place == Place::Quoted ? 2 : 0);
    if (how.empty() && whole_value && token.place != Place::Key &&
        text_key_value(token.key, TextKeyFile{}) != TextKeyValue::None)
      note(c.removed, token.key + " in " + relative.substr(0, relative.rfind('/')), where);
    if (how.empty()) {
      note(c.not_a_use, (token.place == Place::Key ? "key inside " : "value of ") + token.key, where);
      continue;
    }
    counted = true;
    ++c.uses;
    note(c.uses_by_key, how, where);
    const std::string& idea = idea_of_key.find(w.text)->second;
    auto [cached, fresh] = edits_of.try_emplace(idea);
    if (fresh) {
      const RenameRequest request{RenameCategory::Ideas, idea, std::string(kNewName), {}};
      for (const RenameEdit& e : script_file_rename_edits(request, relative, *text, &parse).edits)
        cached->second[{e.range.start.line, e.range.start.character}] = e.new_text;
      if (!script_holds_site(relative, *text, RenameCategory::Ideas, idea)) note(c.unfound, how, where);
    }
    const std::string renamed = std::string(kNewName) + std::string(w.text).substr(idea.size());
    const auto edit = cached->second.find(position_of(w));
    if (edit != cached->second.end() && edit->second == renamed)
      ++c.edited;
    else
      note(c.missed, how, where);
  }
  if (counted) ++c.files;
}

void print(const char* what, const std::map<std::string, std::pair<std::size_t, std::string>>& by_key,
           std::size_t most) {
  std::vector<std::pair<std::size_t, std::string>> order;
  for (const auto& [key, seen] : by_key) order.emplace_back(seen.first, key);
  std::sort(order.rbegin(), order.rend());
  if (order.size() > most) order.resize(most);
  for (const auto& [n, key] : order)
    std::cout << "  " << what << " " << key << ": " << n << ", e.g. " << by_key.at(key).second << "\n";
}

// Every use of an idea's name or description key in the game's scripts
// (a value the game reads as a text key, or "$key$" in a string) is edited
// by a rename of the idea, and the file is one its refusal finds; the
// occurrences that are no such use are printed by the key they stand under.
TEST(IdeaTextKeysGame, EveryUseOfAnIdeasTextKeyIsRenamedWithIt) {
  if (!fs::exists(kGame / "common")) GTEST_SKIP() << "no game files";
  SymbolIndex index;
  scan_game(index, kGame);

  std::map<std::string, std::string, std::less<>> idea_of_key;
  std::size_t ideas = 0;
  for (const SharedStr& name : index.ideas.keys()) {
    if (name.str().starts_with('@')) continue;
    ++ideas;
    const RenameRequest request{RenameCategory::Ideas, name.str(), name.str(), {}};
    for (const auto& [key, unused] : renamed_text_keys(request)) idea_of_key.try_emplace(key, name.str());
  }
  ASSERT_GT(ideas, 0u);
  std::vector<std::string> scripts;
  for (const SharedStr& file : index.script_words.keys()) scripts.push_back(file.str());
  ASSERT_FALSE(scripts.empty());

  constexpr std::size_t kTasks = 4;
  std::atomic<std::size_t> next{0};
  std::vector<std::future<Counts>> tasks;
  for (std::size_t t = 0; t < kTasks; ++t)
    tasks.push_back(std::async(std::launch::async, [&] {
      Counts counts;
      for (std::size_t i = next++; i < scripts.size(); i = next++) survey_file(scripts[i], idea_of_key, counts);
      return counts;
    }));
  Counts c;
  for (auto& task : tasks) c.add(task.get());

  std::cout << "ideas " << ideas << ", script files " << scripts.size() << ", files with a use " << c.files
            << ", uses " << c.uses << ", renamed " << c.edited << "\n";
  print("use as", c.uses_by_key, c.uses_by_key.size());
  // A scripted localisation's own name is no text key: nothing else may fall there.
  std::size_t removed = 0;
  for (const auto& [where, seen] : c.removed) removed += seen.first;
  std::cout << "left as no text key by the file's place " << removed << "\n";
  print("left as no text key:", c.removed, c.removed.size());
  for (const auto& [where, seen] : c.removed)
    EXPECT_TRUE(where.starts_with("name in common/scripted_localisation")) << where << ", e.g. " << seen.second;
  std::size_t others = 0;
  for (const auto& [key, seen] : c.not_a_use) others += seen.first;
  std::cout << "occurrences of no text key " << others << ", the most common:\n";
  print("at", c.not_a_use, 12);
  // The game's texts that read an idea's key: a rename of such an idea in a
  // mod is refused, naming the file.
  std::size_t texts = 0;
  std::string example;
  for (std::size_t shard = 0; shard < index.localisation_keys.shard_count(); ++shard)
    index.localisation_keys.for_each_in_shard(shard, [&](const SharedStr& key, const LayeredValue<LocEntry>& value) {
      for (const LocEntry& entry : value.layers()) {
        const std::string_view text = entry.text;
        for (auto m = find_variable_reference(text, 0); m; m = find_variable_reference(text, m->end)) {
          const std::string_view group = m->group(text);
          if (!idea_of_key.contains(group.substr(0, group.find('|')))) continue;
          ++texts;
          const std::string where = key.str() + " reads $" + std::string(group) + "$";
          if (example.empty() || where < example) example = where;
        }
      }
    });
  std::cout << "localisation texts reading an idea's key " << texts << (texts ? ", e.g. " + example : "") << "\n";
  EXPECT_GT(c.uses, 0u);
  for (const auto& [how, seen] : c.missed)
    ADD_FAILURE() << "a use the rename leaves, " << how << ", " << seen.first << " times, e.g. " << seen.second;
  for (const auto& [how, seen] : c.unfound)
    ADD_FAILURE() << "a file the refusal would not find, " << how << ", " << seen.first << " times, e.g. "
                  << seen.second;
}

}  // namespace
}  // namespace qmk
