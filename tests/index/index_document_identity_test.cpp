/*
 * Checks how a URI or plain file path, together with a list of roots, becomes a document identity,
 * and how that identity answers folder questions. The path is decoded, the longest root containing
 * it is chosen, and the rest becomes the relative path. Folder checks then start at that relative
 * path, or may hit deeper in the path when no root contains the document.
 */
#include "index/document_identity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qmk {
namespace {

// The chosen root decides where a folder name must start. With roots /mod and /mod/common the
// relative path is country_tags/a.txt, so "country_tags" matches and "common/country_tags" no
// longer does. An empty folder name matches nothing.
TEST(DocumentIdentity, InFolder) {
  const std::vector<std::string> mod{"/mod"};
  const std::vector<std::string> mod_slash{"/mod/"};
  const std::vector<std::string> nested{"/mod", "/mod/common"};
  const std::vector<std::string> none;
  const struct {
    const char* uri;
    // Refers to the vectors above instead of copying them, so they have to be declared before the
    // table and outlive it.
    const std::vector<std::string>& roots;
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
  for (const auto& c : cases)
    EXPECT_EQ(identify_document(c.uri, c.roots).in_folder(c.folder, c.ignore_case), c.want)
        << c.uri << " in " << c.folder << " under " << c.roots.size() << " roots";
}

TEST(DocumentIdentity, Fields) {
  // /mod/sub lies inside /mod, so /mod/sub/a.txt must give index 2, not 1. /modded shares only
  // letters with /mod and belongs to no root, which leaves its relative path equal to the full
  // path.
  const std::vector<std::string> roots{"/game", "/mod", "/mod/sub"};
  const struct {
    const char* uri;
    const char* key;  // "" when the URI names no local file
    const char* path;
    int root;  // -1: under no root
    const char* relative;
  } cases[] = {
      {"file:///mod/events/e.txt", "/mod/events/e.txt", "/mod/events/e.txt", 1, "events/e.txt"},
      {"file:///mod/sub/a.txt", "/mod/sub/a.txt", "/mod/sub/a.txt", 2, "a.txt"},
      {"file:///modded/a.txt", "/modded/a.txt", "/modded/a.txt", -1, "/modded/a.txt"},
      {"file:///game/my%20dir/x.txt", "/game/my dir/x.txt", "/game/my dir/x.txt", 0, "my dir/x.txt"},
      {"untitled:events/e.txt", "", "events/e.txt", -1, "events/e.txt"},
  };
  for (const auto& c : cases) {
    const DocumentIdentity id = identify_document(c.uri, roots);
    EXPECT_EQ(id.uri, c.uri);
    // An absent key is turned into "" so that one table column can hold both outcomes; the
    // untitled document takes this route yet still has a path.
    EXPECT_EQ(id.file_key.value_or(""), c.key) << c.uri;
    EXPECT_EQ(id.path, c.path) << c.uri;
    EXPECT_EQ(id.root_index ? static_cast<int>(*id.root_index) : -1, c.root) << c.uri;
    EXPECT_EQ(id.relative_path, c.relative) << c.uri;
  }
  // Goes the other way, from a plain path to a URI: the space must be encoded as %20 there but
  // stay a space in the relative path.
  const DocumentIdentity file = identify_file("/mod/my dir/x.txt", roots);
  EXPECT_EQ(file.uri, "file:///mod/my%20dir/x.txt");
  EXPECT_EQ(file.relative_path, "my dir/x.txt");
}

}  // namespace
}  // namespace qmk
