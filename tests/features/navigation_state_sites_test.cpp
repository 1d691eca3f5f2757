/*
 * Checks which numbers in a script state_id_sites reports as state ids, and at which positions. A
 * case pairs script text with a location; sites_of parses the text, hands the location on as the
 * scope walk's input and flattens the sites to tuples that compare directly. Cases that expect
 * nothing hold numbers in the same shapes as state ids, such as ordinals, skill levels and random
 * weights.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "features/navigation/state_sites.h"
#include "parser/parser.h"

namespace qmk {
namespace {

// (state, line, column) of each site, in file order.
using Sites = std::vector<std::tuple<std::uint32_t, std::uint32_t, std::uint32_t>>;

// The location is only passed along and no file is opened, so the paths in the cases need not
// exist. Only the start of a site's range is kept.
Sites sites_of(const std::string& location, const std::string& text) {
  const ParsedFile parse = parse_script(text);
  Sites out;
  for (const StateIdSite& site : state_id_sites(parse, ScopeWalkInputs{location}))
    out.emplace_back(site.id, site.range.start_line, site.range.start_col);
  return out;
}

TEST(NavigationStateSites, PlacesThatNameAState) {
  struct Case {
    const char* label;
    const char* location;
    const char* text;
    // Compared as a vector, so order and repeats matter, and an empty list demands that no number
    // in the text is a site.
    Sites expected;
  };
  const Case cases[] = {
      {"a war goal's states, listed and single", "/mod/events/s.txt",
       "e = { immediate = {\n"
       "transfer_state = 72\n"
       "create_wargoal = { type = annex_everything target = POL generator = { 72 } }\n"
       "create_wargoal = { type = take_state target = POL generator = 72 }\n"
       "} }\n",
       {{72, 1, 17}, {72, 2, 70}, {72, 3, 62}}},
      {"an owner set, resource rights taken", "/mod/events/s.txt",
       "e = { immediate = { SLO = { set_state_owner = 70 } remove_resource_rights = 480 } }\n",
       {{70, 0, 46}, {480, 0, 76}}},
      {"a building strategy's target state", "/mod/common/ai_strategy/GER.txt",
       "ger = { ai_strategy = { type = build_building id = radar_station target = 90 value = 2 } }\n",
       {{90, 0, 74}}},
      {"a decision's target states", "/mod/common/decisions/SPR.txt",
       "cat = { dec = { state_target = yes targets = { 41 165 } } }\n", {{41, 0, 47}, {165, 0, 50}}},
      {"a state's block in script", "/mod/events/s.txt", "e = { immediate = { 72 = { add_core_of = ROOT } } }\n",
       {{72, 0, 20}}},
      {"a state's block in a scripted trigger", "/mod/common/scripted_triggers/t.txt",
       "t = { 72 = { is_owned_by = ROOT } }\n", {{72, 0, 6}}},
      {"air wings in a state", "/mod/history/units/GER_1936.txt",
       "air_wings = { 64 = { fighter_equipment_0 = { owner = GER amount = 50 } } }\n", {{64, 0, 14}}},
      {"division name ordinals", "/mod/common/units/names_divisions/GER.txt",
       "GER_INF = { name = \"x\" fallback_name = \"%d. Division\"\n"
       "ordered = { 1 = { \"%d. Infanterie-Division\" } 72 = { \"%d. Division\" } } }\n",
       {}},
      {"ship name ordinals", "/mod/common/units/names_ships/SPR.txt",
       "SPR_SS = { type = ship fallback_name = \"S%d\" ordered = { 1 = {\"S0%d\"} 2 = {\"S0%d\"} } }\n", {}},
      {"operation name ordinals", "/mod/common/names/00_names.txt",
       "GER = { prefix = o_unternehmen operation = { 0 = { o_ostwind } 1 = { o_wetzstein } } }\n", {}},
      {"a leader skill's levels", "/mod/common/unit_leader/00_skills.txt",
       "leader_skills = { 1 = { type = corps_commander modifier = { x = 1 } } }\n", {}},
      {"a state history's buildings by province", "/mod/history/states/1-A.txt",
       "state = { id = 1 history = { buildings = { 11 = { naval_base = 1 } } } }\n", {{1, 0, 15}}},
      {"weights of a random list", "/mod/events/s.txt",
       "e = { immediate = { random_list = { 72 = { add_political_power = 1 } } } }\n", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(sites_of(c.location, c.text), c.expected) << c.label;
}

}  // namespace
}  // namespace qmk
