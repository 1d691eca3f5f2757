/*
 * Checks how division templates and fleets are read from scripts. Most cases go through extract,
 * which parses a script and returns both outputs, and then through a describe function that turns
 * each record into one line for the tables. A separate test checks that a repeated definition
 * replaces the earlier one along with its range. The last test covers
 * extract_created_division_templates, which finds templates at any depth, whereas
 * extract_oob_definitions leaves nested ones alone.
 */
#include <gtest/gtest.h>

#include "extract/order_of_battle.h"
#include "record_lines.h"

namespace qmk {
namespace {

using testing_lines::join;
using testing_lines::lines;

struct Oob {
  ExtractorOutput<DivisionTemplateRecord> templates;
  ExtractorOutput<FleetRecord> fleets;
};

// The parsed script is destroyed on return while the records live on in the result, so they must
// own their texts.
Oob extract(std::string_view script) {
  const ParsedFile file = parse_script(script);
  Oob oob;
  extract_oob_definitions(items_of(file.items), file.text_view(), "history/units/X.txt", oob.templates, oob.fleets);
  return oob;
}

std::string describe_template(const DivisionTemplateRecord& r) {
  return r.name + " [" + join(r.regiments) + "] [" + join(r.support) + "]";
}

// A dash stands for no base at all, which keeps it apart from a base of 0.
std::string describe_fleet(const FleetRecord& r) {
  return r.name + " base=" + (r.naval_base ? std::to_string(*r.naval_base) : "-");
}

TEST(ExtractOrderOfBattle, TemplatesAndFleets) {
  struct Row {
    std::string_view what, script;
    std::vector<std::string> templates, fleets;
  };
  // A name must be text that is not empty: "12" in quotes counts, while 12, yes and a block do
  // not. Naval bases are cut and clamped to unsigned 32 bits, so 12.7 gives 12, -5 gives 0 and
  // 99999999999 gives 4294967295; a quoted "12" gives no base. Within one definition repeated
  // lists add up, whereas a repeated name or naval_base overrides the earlier one.
  const Row rows[] = {
      {"template lists in file order, duplicates and case kept",
       "division_template = { name = \"Inf Div\" regiments = { infantry = { x = 0 y = 0 } infantry = { x = 0 y = 1 }"
       " Artillery = {} } support = { engineer = { x = 0 y = 0 } } }",
       {"Inf Div: Inf Div [infantry,infantry,Artillery] [engineer]"},
       {}},
      {"second regiments block appends; bare words add nothing",
       "division_template = { name = T regiments = { infantry = {} cavalry } regiments = { artillery = {} } }",
       {"T: T [infantry,artillery] []"},
       {}},
      {"name without lists", "division_template = { name = Only }", {"Only: Only [] []"}, {}},
      {"no usable name",
       "division_template = { regiments = { infantry = {} } }\n"
       "division_template = { name = \"\" }\n"
       "division_template = { name = 12 }\n"
       "division_template = { name = yes }\n"
       "division_template = { name = { a } }",
       {},
       {}},
      {"quoted digits name a template", "division_template = { name = \"12\" }", {"12: 12 [] []"}, {}},
      {"later name entry wins", "division_template = { name = first name = second }", {"second: second [] []"}, {}},
      {"keys in any case, names keep theirs",
       "Division_Template = { Name = BigName REGIMENTS = { Infantry = {} } Support = { recon = {} } }\n"
       "UNITS = { Fleet = { NAME = \"Home Fleet\" Naval_Base = 7 } }",
       {"BigName: BigName [Infantry] [recon]"},
       {"Home Fleet: Home Fleet base=7"}},
      {"nested definitions are not read",
       "if = { division_template = { name = Hidden } }\n"
       "x = { units = { fleet = { name = HiddenFleet } } }",
       {},
       {}},
      {"tagged blocks are not blocks",
       "division_template = tag { name = Tagged }\nunits = { fleet = tag { name = TaggedFleet } }\n"
       "units = tag { fleet = { name = InTagged } }",
       {},
       {}},
      {"list keys need block values", "division_template = { name = T regiments = infantry support = 3 }",
       {"T: T [] []"}, {}},
      {"naval bases clamp and truncate",
       "units = {\n"
       " fleet = { name = neg naval_base = -5 }\n"
       " fleet = { name = huge naval_base = 99999999999 }\n"
       " fleet = { name = frac naval_base = 12.7 }\n"
       " fleet = { name = quoted naval_base = \"12\" }\n"
       " fleet = { name = later naval_base = 1 naval_base = 2 }\n"
       " fleet = { name = none }\n"
       "}",
       {},
       {"frac: frac base=12", "huge: huge base=4294967295", "later: later base=2", "neg: neg base=0",
        "none: none base=-", "quoted: quoted base=-"}},
      {"fleets without names, empty fleets and divisions yield nothing",
       "units = { fleet = { naval_base = 5 } fleet = {} division = { name = \"1. Division\" location = 1 "
       "division_template = T } }",
       {},
       {}},
      {"one name may be a template and a fleet",
       "division_template = { name = Same }\nunits = { fleet = { name = Same } }",
       {"Same: Same [] []"},
       {"Same: Same base=-"}},
      {"other top-level statements and bare values", "name = X\nfleet = { name = Y }\nregiments\n", {}, {}},
  };
  for (const Row& row : rows) {
    const Oob oob = extract(row.script);
    // Each expected line starts with the key the record is stored under, followed by its
    // description, so the key and the record's own name are both checked. The lines are ordered by
    // name, not by place in the script.
    EXPECT_EQ(lines(oob.templates, describe_template), row.templates) << row.what;
    EXPECT_EQ(lines(oob.fleets, describe_fleet), row.fleets) << row.what;
  }
}

TEST(ExtractOrderOfBattle, LaterDefinitionWinsWithItsRangeAndFile) {
  const Oob oob = extract(
      "division_template = { name = T regiments = { infantry = {} } }\n"
      "  division_template = { name = T support = { engineer = {} } }\n"
      "units = {\n  fleet = { name = F }\n}\n");
  ASSERT_EQ(oob.templates.size(), 1u);
  const DivisionTemplateRecord& t = oob.templates.at("T");
  // The later template replaces the whole record, so infantry from the first is gone. This differs
  // from two regiments blocks inside one template, which are joined.
  EXPECT_TRUE(t.regiments.empty());
  EXPECT_EQ(t.support, std::vector<std::string>{"engineer"});
  EXPECT_EQ(t.range, (LineColRange{1, 2, 1, 19}));
  EXPECT_EQ(t.file, "history/units/X.txt");
  const FleetRecord& f = oob.fleets.at("F");
  // The fleet's range is that of its own key inside the units block, on the fourth line, not that
  // of units.
  EXPECT_EQ(f.range, (LineColRange{3, 2, 3, 7}));
  EXPECT_EQ(f.file, "history/units/X.txt");
}

TEST(ExtractOrderOfBattle, TemplatesThatEffectsCreate) {
  struct Row {
    std::string_view what, script;
    std::vector<std::string> templates;
  };
  // What counts is a division_template key with a block value and a usable name, however deep it
  // sits. In set_division_template_lock the same key holds a plain text that refers to a template,
  // so nothing is created.
  const Row rows[] = {
      {"at any depth, in a focus reward or a scripted effect",
       "focus = { completion_reward = { if = { limit = { always = yes } division_template = { name = \"Rats of "
       "Tobruk\" regiments = { infantry = { x = 0 y = 0 } } } } } }\n"
       "SWI_upgrade = { else_if = { division_template = { name = \"Swiss Citizen Militia\" support = { } } } }",
       {"Rats of Tobruk: Rats of Tobruk [infantry] []", "Swiss Citizen Militia: Swiss Citizen Militia [] []"}},
      {"at the top level too", "Division_Template = { Name = Top }", {"Top: Top [] []"}},
      {"a template named by a value, or without a name, creates none",
       "x = { set_division_template_lock = { division_template = \"Named\" is_locked = no } }\n"
       "y = { division_template = { regiments = { infantry = {} } } }",
       {}},
  };
  for (const Row& row : rows) {
    const ParsedFile file = parse_script(row.script);
    ExtractorOutput<DivisionTemplateRecord> templates;
    extract_created_division_templates(items_of(file.items), file.text_view(), "common/x.txt", templates);
    EXPECT_EQ(lines(templates, describe_template), row.templates) << row.what;
  }
}

}  // namespace
}  // namespace qmk
