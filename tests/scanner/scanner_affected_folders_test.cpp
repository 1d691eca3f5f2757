/*
 * Feeds paths to affected_folders_for_path and compares the whole returned list of folder markers
 * with the row's list, so both the order of the markers and any repeats count. The rows of the
 * table run as separate test cases, and a failure prints the path that caused it.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "scanner/affected_folders.h"

namespace qmk {
namespace {

struct AffectedCase {
  const char* path;
  // These views point into string literals, which live as long as the program; a row built from a
  // temporary string would leave them dangling.
  std::vector<std::string_view> markers;
};

class AffectedFoldersOfPath : public ::testing::TestWithParam<AffectedCase> {};

TEST_P(AffectedFoldersOfPath, ListsMarkersInOrder) {
  EXPECT_EQ(affected_folders_for_path(GetParam().path), GetParam().markers) << GetParam().path;
}

// Rules add up instead of stopping at the first match: scripted_localisation/a.yml gets the two
// markers of its folder and then "/" as well. Under localisation the extension decides, in either
// letter case, so a.txt there gives an empty list.
INSTANTIATE_TEST_SUITE_P(
    Paths, AffectedFoldersOfPath,
    ::testing::Values(
        AffectedCase{"C:\\Mod\\Common\\Units\\infantry.txt", {"/history/units/"}},
        AffectedCase{"/mod/interface/a.gfx", {"/common/ideas/", "/events/", "/portraits/"}},
        AffectedCase{"/mod/interface/events/a.gfx", {"/common/ideas/", "/events/", "/portraits/", "/events/"}},
        AffectedCase{"/mod/common/scripted_effects/a.txt", {"/events/", "/common/decisions/"}},
        AffectedCase{"/mod/common/decisions/categories/a.txt", {"/common/decisions/"}},
        AffectedCase{"/mod/map/continent.txt", {"/common/ai_areas/", "/map/"}},
        AffectedCase{"/mod/common/terrain/a.txt", {"/common/terrain/", "/map/"}},
        AffectedCase{"/mod/common/country_tag_aliases/a.txt", {"/common/country_tags/"}},
        AffectedCase{"/mod/common/defines/a.lua", {"/"}}, AffectedCase{"/mod/common/defines/a.txt", {"/"}},
        AffectedCase{"/mod/localisation/english/a_l_english.yml", {"/"}},
        AffectedCase{"/mod/localisation/english/a_l_english.YML", {"/"}},
        AffectedCase{"/mod/localisation/a.txt", {}},
        AffectedCase{"/mod/common/scripted_localisation/a.yml", {"/events/", "/common/decisions/", "/"}},
        AffectedCase{"/mod/history/states/1.txt", {}}, AffectedCase{"/mod/gfx/a.dds", {}},
        AffectedCase{"/mod/sound/a.asset", {}}, AffectedCase{"", {}},
        AffectedCase{"/mod/common/technology_tags/a.txt", {"/common/technologies/"}},
        AffectedCase{"/mod/common/state_category/a.txt", {"/history/states/"}},
        AffectedCase{"/mod/history/countries/ABC.txt",
                     {"/common/country_tags/", "/common/countries/", "/history/countries/"}}));

}  // namespace
}  // namespace qmk
