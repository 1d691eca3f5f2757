/*
 * Checks when a document counts as lying in a folder, given the workspace roots. One table covers
 * nested roots, letter case, encoded paths and documents outside the roots.
 */
#include "rules/rule_paths.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qmk {
namespace {

// Cases run in order and alternate documents and roots, so an answer kept from the case before must never leak.
TEST(RulePaths, DocumentInFolder) {
  const std::vector<std::string> mod{"/mod"};
  const std::vector<std::string> mod_slash{"/mod/"};
  // With two matching roots the deeper one decides: the path then starts at country_tags, so
  // "common/country_tags" no longer matches.
  const std::vector<std::string> nested{"/mod", "/mod/common"};
  const std::vector<std::string> none;
  const struct {
    const char* uri;
    // A reference, so rows share the vectors above, which must outlive the table.
    const std::vector<std::string>& roots;
    // Taken from the start of the path below the root: "country_tags" fails under /mod. Without a
    // matching root it may sit further down the path. An empty folder matches nothing.
    const char* folder;
    bool ignore_case;
    bool want;
  } cases[] = {
      {"file:///mod/common/country_tags/a.txt", mod, "common/country_tags", false, true},
      {"file:///mod/common/country_tags/a.txt", mod, "country_tags", false, false},
      {"file:///mod/common/country_tags/a.txt", none, "country_tags", false, true},
      {"file:///mod/common/country_tags/a.txt", mod_slash, "common/country_tags", false, true},
      {"file:///mod/common/country_tags/a.txt", nested, "country_tags", false, true},
      {"file:///mod/common/country_tags/a.txt", nested, "common/country_tags", false, false},
      {"file:///mod/Common/Country_Tags/a.txt", mod, "common/country_tags", false, false},
      {"file:///mod/Common/Country_Tags/a.txt", mod, "common/country_tags", true, true},
      {"file:///mod/common/country_tags", mod, "common/country_tags", false, false},  // a file name is no folder
      {"file:///mod/events/sub/e.txt", mod, "events", false, true},
      {"file:///other/events/e.txt", mod, "events", false, true},
      {"file:///mod/my%20events/e.txt", mod, "my events", false, true},
      {"file:///mod/common/decisions/categories/c.txt", mod, "common/decisions/categories", true, true},
      {"file:///mod/common/decisions/d.txt", mod, "common/decisions/categories", true, false},
      {"untitled:events/e.txt", none, "events", false, true},
      {"file:///mod/common/country_tags/a.txt", mod, "", false, false},
  };
  // The rows share one test on purpose; split into separate tests they could no longer show an
  // answer carried over from the row before.
  for (const auto& c : cases)
    EXPECT_EQ(document_in_folder(c.uri, c.roots, c.folder, c.ignore_case), c.want)
        << c.uri << " in " << c.folder << " under " << c.roots.size() << " roots";
}

}  // namespace
}  // namespace qmk
