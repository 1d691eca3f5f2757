// Country tags, ideologies, ideas and localisation keys; a run over the game files; letter-case-blind idea lookups.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "index/index_kind.h"
#include "index/symbol_index.h"
#include "rules/idea_name_lookup.h"
#include "scanner/incremental_update.h"
#include "support/index_fixture.h"
#include "support/paths.h"
#include "support/rule_harness.h"

namespace qmk::test {
namespace {

// Rows list only codes, without positions or messages, so a failure shows which rule spoke but not
// where.
struct Row {
  const char* name;
  const char* path;
  const char* text;
  std::vector<std::string> codes;  // "" stands for the code-less unknown-idea warning
};

// Filters the findings before the comparison. A code left out here would go unnoticed when its
// rule reports something a row does not expect.
const std::vector<std::string> kCodes = {"QMK002", "QMK4005", "QMK5001", "QMK5002", "QMK4003", "QMK4004", "QMK005", ""};

class TagsIdeasTest : public ::testing::TestWithParam<Row> {};

TEST_P(TagsIdeasTest, Codes) {
  const Row& row = GetParam();
  // Built anew for each row. D01 is known only through a tag alias and nazism only as a
  // sub-ideology, so the rows also cover names that do not come from the main maps.
  IndexFixture fx;
  fx.add(IndexKind::CountryTag, "GER", "/mod/common/country_tags/00.txt")
      .add_tag_alias("D01", "/mod/common/x.txt")
      .add(IndexKind::Ideology, "fascism", "/mod/common/ideologies/a.txt")
      .add(IndexKind::SubIdeology, "nazism", "/mod/common/ideologies/a.txt")
      .add(IndexKind::Idea, "my_idea", "/mod/common/ideas/a.txt")
      .add(IndexKind::Sprite, "GFX_idea_shiny_small", "/mod/interface/a.gfx")
      .add(IndexKind::LocalisationKey, "my_key:0", "/mod/localisation/a.yml");
  std::vector<std::string> codes;
  // Codes are collected in the order reported and repeats are kept, so two findings of the same
  // rule need two entries in the row.
  for (const RuleFinding& f : findings_with_codes(run_rules_on(fx.index(), row.path, row.text, {.scan_roots = {"/mod"}}),
                                                  kCodes))
    codes.push_back(f.code);
  EXPECT_EQ(codes, row.codes);
}

// The path alone can decide a finding: both history files hold "capital = 1", yet the one named
// for OOB is reported. Among the idea references, My_Idea differs from the indexed my_idea in case
// and gives QMK4004, while the block value and "all" are passed over. Among the idea pictures,
// my_new has no sprite and gives QMK4003, shiny is covered by GFX_idea_shiny_small, pic names a
// missing sprite and gives QMK002, and the hidden idea needs no picture.
INSTANTIATE_TEST_SUITE_P(
    Rows, TagsIdeasTest,
    ::testing::Values(
        Row{"reserved_keys", "/mod/common/country_tags/00.txt", "NOT = \"countries/x.txt\"\nred = \"c/r.txt\"\n",
            {"QMK5001", "QMK4005", "QMK4005"}},
        Row{"reserved_keys_elsewhere", "/mod/common/other/00.txt", "NOT = x\n", {}},
        Row{"reserved_keys_folder_below_other", "/mod/x/common/country_tags/00.txt", "NOT = x\n", {}},
        Row{"history_file_name", "/mod/history/countries/OOB - Oobland.txt", "capital = 1\n", {"QMK4005"}},
        Row{"history_file_fine", "/mod/history/countries/GER - Germany.txt", "capital = 1\n", {}},
        Row{"tag_refs", "/mod/common/x.txt",
            "tag = XYZ\ntag = xyz\ntag = ROOT\ntag = \"XYZ\"\noriginal_tag_to_check = D01\ntag = GER\n",
            {"QMK002", "QMK002"}},
        Row{"ideology_refs", "/mod/common/x.txt",
            "has_ideology = fascism\nideology = nazism\nideology = ROOT\nideology = var:x\nideology = GER\n"
            "ideology = unknown_one\nideology = coup_party@ROOT\n",
            {"QMK002"}},
        Row{"idea_refs", "/mod/common/x.txt",
            "add_ideas = My_Idea\nadd_ideas = my_idea\nadd_ideas = { a b }\nremove_ideas = all\nhas_idea = missing\n",
            {"QMK4004", ""}},
        Row{"idea_pictures", "/mod/common/ideas/a.txt",
            "ideas = { country = { my_new = { allowed = { always = yes } } shiny = { } pic = { picture = x } } "
            "hidden_ideas = { h = { } } }\n",
            {"QMK4003", "QMK002"}},
        Row{"loc_keys", "/mod/events/x.txt",
            "title = my_ns.1.t\ntitle = Germany\ntitle = \"a b\"\ntitle = \"123\"\ntitle = ABC\ndesc = my_key\n"
            "name = some_key # IGNORE\n",
            {"QMK005", "QMK005"}},
        Row{"loc_keys_scripted_localisation", "/mod/common/scripted_localisation/x.txt", "title = my_ns.1.t\n", {}},
        Row{"idea_categories_are_not_ideas", "/mod/common/ideas/a.txt",
            "ideas = { theorist = { } political_advisor = { } country = { } }\n", {}},
        Row{"sprite_names_are_not_keys", "/mod/interface/a.gfx",
            "spriteTypes = { spriteType = { name = \"GFX_my_sprite\" } }\n", {}},
        Row{"element_names_are_not_keys_but_texts_are", "/mod/interface/a.gui",
            "guiTypes = { containerWindowType = { name = my_window instantTextBoxType = { name = my_text "
            "text = my_missing_key } } }\n",
            {"QMK005"}},
        Row{"asset_names_are_not_keys", "/mod/gfx/entities/a.asset", "entity = { name = my_entity_name }\n", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Findings are discarded, so this test fails on a crash, an exception or an empty run. The index
// stays empty, which exercises the rules with no known names.
TEST(SemanticRulesGameFiles, RunWithoutCrash) {
  QMK_REQUIRE_GAME();
  IndexFixture fx;
  const std::filesystem::path game = game_dir();
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(game)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
    const std::string text = read_file(entry.path());
    // The game folder is also the scan root, so that rules tied to a folder see paths such as
    // common/ideas directly below it.
    run_rules_on(fx.index(), entry.path().string(), text, {.game_path = game.string(), .scan_roots = {game.string()}});
    ++files;
  }
  // Without this, a folder holding no .txt files would let the test pass with nothing run.
  EXPECT_GT(files, 0u);
}

}  // namespace
}  // namespace qmk::test

// Letter-case-blind idea lookups follow every change of the idea and
// character maps, and two indexes never share a table.
namespace qmk {
namespace {

// Reusing one path for several updates is the point: a later update must replace what the earlier
// text of that path put in the index.
const std::string kIdeas = "/qmk_lookup/common/ideas/a.txt";
const std::string kCharacters = "/qmk_lookup/common/characters/a.txt";

// For "My_Idea" this gives "ideas = { country = { My_Idea = { } } }", a single idea inside a
// category.
std::string ideas_text(const std::string& name) { return "ideas = { country = { " + name + " = { } } }"; }
// The token sits in an advisor block, so the character lookup must find it by idea_token and not
// by the character's name c.
std::string character_text(const std::string& token) {
  return "characters = { c = { advisor = { slot = political_advisor idea_token = " + token + " } } }";
}

TEST(IdeaNameLookup, FollowsUpdatesAndPurges) {
  SymbolIndex index;
  // Asking before anything is indexed matters: a lookup table kept from this empty state would
  // make the next checks fail.
  EXPECT_EQ(idea_in_other_case(index.ideas, "my_idea"), std::nullopt);

  update_index_from_text(index, kIdeas, ideas_text("My_Idea"));
  // The answer is the indexed spelling, not the one asked for, so it can serve as a correction.
  EXPECT_EQ(idea_in_other_case(index.ideas, "my_idea"), std::optional<std::string>("My_Idea"));
  EXPECT_EQ(idea_in_other_case(index.ideas, "MY_IDEA"), std::optional<std::string>("My_Idea"));

  // Swaps one idea for another, so the size of the map alone would not reveal that a kept table is
  // out of date.
  update_index_from_text(index, kIdeas, ideas_text("Other_Idea"));
  EXPECT_EQ(idea_in_other_case(index.ideas, "my_idea"), std::nullopt);
  EXPECT_EQ(idea_in_other_case(index.ideas, "other_IDEA"), std::optional<std::string>("Other_Idea"));

  // Removal without new text is a separate way to change the map and must also reach the lookup.
  purge_file_from_index(index, kIdeas);
  EXPECT_EQ(idea_in_other_case(index.ideas, "other_idea"), std::nullopt);

  // The same steps for the character map, where the lookup gives a yes or no instead of a
  // spelling.
  EXPECT_FALSE(is_character_idea_token(index.characters, "tok"));
  update_index_from_text(index, kCharacters, character_text("Some_Token"));
  EXPECT_TRUE(is_character_idea_token(index.characters, "some_token"));
  update_index_from_text(index, kCharacters, character_text("Next_Token"));
  EXPECT_FALSE(is_character_idea_token(index.characters, "some_token"));
  EXPECT_TRUE(is_character_idea_token(index.characters, "NEXT_TOKEN"));
}

// Both indexes use the same path and hold one idea each, so neither the file nor the count can
// tell them apart.
TEST(IdeaNameLookup, TwoIndexesKeepTheirOwnNames) {
  SymbolIndex first;
  SymbolIndex second;
  update_index_from_text(first, kIdeas, ideas_text("First_Idea"));
  update_index_from_text(second, kIdeas, ideas_text("Second_Idea"));
  // The second round asks the first index again after the second one has been queried, which would
  // expose a table left over from the other index.
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(idea_in_other_case(first.ideas, "first_idea"), std::optional<std::string>("First_Idea"));
    EXPECT_EQ(idea_in_other_case(first.ideas, "second_idea"), std::nullopt);
    EXPECT_EQ(idea_in_other_case(second.ideas, "second_idea"), std::optional<std::string>("Second_Idea"));
    EXPECT_EQ(idea_in_other_case(second.ideas, "first_idea"), std::nullopt);
  }
}

}  // namespace
}  // namespace qmk
