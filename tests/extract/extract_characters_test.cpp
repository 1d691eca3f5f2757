/*
 * Parses short character scripts, runs extract_characters over them and compares the records with
 * the expected text. A script goes through the local extract(), which parses it and fills an
 * ExtractorOutput, and then through describe(), which flattens that output into one string, so
 * that a table row can state a whole result. The last tests step around this path where the text
 * would not do: describe() leaves out file and range, and extract_character() is given a record
 * that already has content. The items and the text view both come from the ParsedFile, so it has
 * to stay alive while the extractor runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "extract/characters.h"
#include "parser/parser.h"

namespace qmk {
namespace {

// One line per character, in name order: its optional fields, its portrait
// slots in slot order and its roles in order.
std::string describe(const ExtractorOutput<CharacterRecord>& out) {
  // The names are sorted so that the text does not depend on the iteration order of the output.
  // The order is bytewise, which puts "c" ahead of "characters".
  std::vector<std::string> names;
  for (const auto& [name, record] : out) names.push_back(name);
  std::sort(names.begin(), names.end());
  std::string s;
  // Appends " label=value" for a field that is set and nothing for one that is not. An empty text
  // would still show as "name=", so absent and empty stay distinguishable. It writes straight into
  // s, so the calls below must stand in the order in which the expected strings list the fields.
  auto opt = [&](std::string_view label, const auto& field) {
    if (!field) return;
    s += ' ';
    s += label;
    s += '=';
    // The branch has to be resolved at compile time: std::to_string has no overload for
    // std::string, and appending an integer to s directly would add it as a single character.
    if constexpr (std::is_same_v<std::decay_t<decltype(*field)>, std::string>) {
      s += *field;
    } else {
      s += std::to_string(*field);
    }
  };
  for (const std::string& name : names) {
    const CharacterRecord& c = out.at(name);
    // Prints the name held in the record, not the key it was looked up by, so a record filed under
    // the wrong key changes the text.
    s += c.name;
    opt("name", c.name_key);
    opt("desc", c.desc_key);
    opt("gender", c.gender);
    // Slots are sorted like the names: army_small is expected ahead of civilian_large even though
    // the script writes civilian first.
    std::vector<std::pair<std::string, std::string>> slots(c.portraits.begin(), c.portraits.end());
    std::sort(slots.begin(), slots.end());
    for (const auto& [slot, sprite] : slots) s += " " + slot + ":" + sprite;
    // Roles are deliberately left unsorted, because their order is part of what the rows expect:
    // those of the character and of its instance blocks in script order.
    for (const CharacterRole& r : c.roles) {
      s += " [" + r.role;
      opt("ideology", r.ideology);
      opt("idea_token", r.idea_token);
      opt("skill", r.skill);
      opt("attack", r.attack_skill);
      opt("defense", r.defense_skill);
      opt("planning", r.planning_skill);
      opt("logistics", r.logistics_skill);
      opt("maneuvering", r.maneuvering_skill);
      opt("coordination", r.coordination_skill);
      if (!r.traits.empty()) {
        s += " traits=";
        // The comma goes before each trait but the first. Repeats are kept, so { t1 t2 t1 } gives
        // "t1,t2,t1".
        for (std::size_t i = 0; i < r.traits.size(); ++i) s += (i ? "," : "") + r.traits[i];
      }
      s += ']';
    }
    // The newline ends even a character without any fields. "c\n" therefore means one bare record,
    // while "" means that nothing was extracted.
    s += '\n';
  }
  return s;
}

// Takes a script to its described text. The path is a fixed dummy, since describe() does not print
// it.
std::string extract(std::string_view script) {
  const ParsedFile file = parse_script(script);
  ExtractorOutput<CharacterRecord> out;
  extract_characters(items_of(file.items), file.text_view(), "common/characters/x.txt", out);
  return describe(out);
}

TEST(ExtractCharacters, Records) {
  struct Row {
    std::string_view label, script, expected;
  };
  // Each expected string is the exact output of describe(). In the row on numbers, 2.9 is
  // truncated to 2, -1e12 and 99999999999 are clamped to the 32-bit limits, the quoted "4" leaves
  // defense unset, and "skill = abc" clears the 3 read before it. A generated advisor gets base,
  // underscore and slot as its idea token: CHI_c and air_chief make CHI_c_air_chief.
  const Row rows[] = {
      {"name, portraits and a role",
       "characters = { GER_a = { name = GER_a_name Portraits = { Civilian = { Large = GFX_x } army = { small = GFX_y } "
       "}"
       " Country_Leader = { ideology = fascism traits = { t1 t2 t1 } } } }",
       "GER_a name=GER_a_name army_small:GFX_y civilian_large:GFX_x [country_leader ideology=fascism "
       "traits=t1,t2,t1]\n"},
      {"quoted sprite and trait",
       "characters = { GER_a = { name = GER_a_name portraits = { civilian = { large = GFX_x } army = { small = "
       "\"GFX_y\" } }"
       " country_leader = { ideology = fascism traits = { t1 \"t2\" t1 } } } }",
       "GER_a name=GER_a_name army_small:GFX_y civilian_large:GFX_x [country_leader ideology=fascism "
       "traits=t1,t2,t1]\n"},
      {"instance blocks merge into the character",
       "characters = { c = { portraits = { civilian = { large = GFX_a } } advisor = { idea_token = tok }"
       " instance = { portraits = { civilian = { large = GFX_b } } scientist = { } desc = d } } }",
       "c desc=d civilian_large:GFX_b [advisor idea_token=tok] [scientist]\n"},
      {"nested instance blocks", "characters = { c = { instance = { instance = { gender = female } } } }",
       "c gender=female\n"},
      {"a definition that is no block", "characters = { GER_b = yes }", "GER_b\n"},
      {"a role that is no block, a statement inside traits",
       "characters = { c = { country_leader = yes navy_leader = { traits = { a = b c } } } }",
       "c [navy_leader traits=c]\n"},
      {"traits as a tagged block, several traits blocks",
       "characters = { c = { corps_commander = { traits = list { a } traits = { b 5 } } } }",
       "c [corps_commander traits=a,b]\n"},
      {"skill without an integer clears it; ideology needs a text; numbers truncated",
       "characters = { c = { field_marshal = { skill = 3 skill = abc ideology = fascism ideology = 5 attack_skill = 2.9"
       " defense_skill = \"4\" planning_skill = +5 logistics_skill = -2 maneuvering_skill = -1e12"
       " coordination_skill = 99999999999 } } }",
       "c [field_marshal ideology=fascism attack=2 planning=5 logistics=-2 maneuvering=-2147483648 "
       "coordination=2147483647]\n"},
      {"characters nested in another block", "foo = { bar = { characters = { c = { } } } }", "c\n"},
      {"characters in a bare block", "{ characters = { c = { } } }", "c\n"},
      {"characters in a bare tagged block is not found", "tag { characters = { c = { } } }", ""},
      {"characters in a tagged block value is not found", "foo = tag { characters = { c = { } } }", ""},
      {"a characters key with another value", "characters = yes", ""},
      {"case-insensitive keys", "CHARACTERS = { c = { NAME = n DESC = d GENDER = male ADVISOR = { IDEOLOGY = x } } }",
       "c name=n desc=d gender=male [advisor ideology=x]\n"},
      {"the characters block is not searched further", "characters = { characters = { inner = { } } c = { } }",
       "c\ncharacters\n"},
      {"a later definition replaces the earlier",
       "characters = { c = { name = first advisor = { } } } characters = { c = { desc = second } }", "c desc=second\n"},
      {"name, desc and gender: last text wins, other values ignored",
       "characters = { c = { name = a name = b name = { x } desc = 1 gender = yes } }", "c name=b\n"},
      {"portrait items that are not group blocks or sprite texts are ignored",
       "characters = { c = { portraits = { civilian = GFX_x army = { large = 5 small = { } Tiny = GFX_t } } } }",
       "c army_tiny:GFX_t\n"},
      {"a quoted key keeps its text without the quotes", "characters = { \"q c\" = { } }", "q c\n"},
      {"unknown role keys are ignored", "characters = { c = { unit_leader = { skill = 1 } } }", "c\n"},
      {"a generated character is named by its token base; an advisor without an idea token by base and slot",
       "every_possible_country = { limit = { tag = CHI } generate_character = { token_base = CHI_c name = n"
       " advisor = { slot = air_chief } advisor = { slot = theorist } corps_commander = { skill = 2 } } }",
       "CHI_c name=n [advisor idea_token=CHI_c_air_chief] [advisor idea_token=CHI_c_theorist] "
       "[corps_commander skill=2]\n"},
      {"a generated advisor's own idea token is kept as written",
       "generate_character = { token_base = SPA_c advisor = { slot = political_advisor idea_token = SPA_c } }",
       "SPA_c [advisor idea_token=SPA_c]\n"},
      {"generated advisors inside instance blocks", 
       "generate_character = { token_base = b instance = { advisor = { idea_token = own } } advisor = { slot = s } }",
       "b [advisor idea_token=own] [advisor idea_token=b_s]\n"},
      {"a generated character without a token base, or with an advisor without a slot",
       "generate_character = { name = n advisor = { slot = s } } generate_character = { token_base = t advisor = { } }",
       "t [advisor]\n"},
  };
  for (const Row& row : rows) EXPECT_EQ(extract(row.script), row.expected) << row.label;
}

// Lines and columns count from zero and the end column is exclusive: GER_a stands on the second
// line after two spaces and has five characters, hence 1:2 to 1:7. The path must come back
// unchanged, backslashes included.
TEST(ExtractCharacters, FileAndRangeOfTheKey) {
  const ParsedFile file = parse_script("characters = {\n  GER_a = { }\n}\n");
  ExtractorOutput<CharacterRecord> out;
  extract_characters(items_of(file.items), file.text_view(), "C:\\mod\\common\\characters\\a.txt", out);
  ASSERT_EQ(out.size(), 1u);
  const CharacterRecord& c = out.at("GER_a");
  EXPECT_EQ(c.file, "C:\\mod\\common\\characters\\a.txt");
  EXPECT_EQ(c.range, (LineColRange{1, 2, 1, 7}));
}

// extract_character() reads the inside of a definition, so the script here has no enclosing block.
// It adds to the record it is given: the gender stays because the script names none, and the new
// role is appended behind the existing advisor.
TEST(ExtractCharacters, ExtractCharacterCompletesAGivenRecord) {
  const ParsedFile file = parse_script("name = k scientist = { skill = 2 }");
  CharacterRecord c;
  c.name = "c";
  c.gender = "male";
  c.roles.push_back(CharacterRole{"advisor"});
  extract_character(items_of(file.items), file.text_view(), c);
  EXPECT_EQ(c.name_key, "k");
  EXPECT_EQ(c.gender, "male");
  // Fatal on purpose, since roles[1] is indexed right below.
  ASSERT_EQ(c.roles.size(), 2u);
  EXPECT_EQ(c.roles[1].role, "scientist");
  EXPECT_EQ(c.roles[1].skill, 2);
}

TEST(ExtractCharacters, DeepNesting) {
  struct Row {
    int depth;
    std::string_view expected;
  };
  // Within the parser's depth limit the block is found; past it the parser drops it.
  const Row rows[] = {{200, "c\n"}, {5000, ""}};
  for (const Row& row : rows) {
    std::string script;
    // The opened blocks are never closed, so the shallow row also requires the parser to keep what
    // it has read when the text ends inside open blocks.
    for (int i = 0; i < row.depth; ++i) script += "a = { ";
    script += "characters = { c = { } }";
    EXPECT_EQ(extract(script), row.expected) << row.depth;
  }
}

}  // namespace
}  // namespace qmk
