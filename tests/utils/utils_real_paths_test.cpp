#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_tree.h"
#include "utils/real_paths.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;
using test::TempTree;

// The cache answers what resolving each path on its own answers: folder
// links and file links resolved, a missing file under its folder's real path.
TEST(RealPathsTest, CacheAgreesWithResolvingEachPath) {
  TempTree tree;
  TempTree elsewhere;
  tree.write("real/f.txt", "x");
  elsewhere.write("o.txt", "x");
  fs::create_symlink(tree.path("real"), tree.path("linked"));
  fs::create_symlink(tree.path("real/f.txt"), tree.path("real/alias.txt"));
  fs::create_symlink(elsewhere.root(), tree.path("out"));

  struct Case {
    const char* path;
    std::string real;
  };
  const Case cases[] = {
      {"real/f.txt", tree.key() + "/real/f.txt"},
      {"linked/f.txt", tree.key() + "/real/f.txt"},
      {"real/alias.txt", tree.key() + "/real/f.txt"},
      {"linked/alias.txt", tree.key() + "/real/f.txt"},
      {"out/o.txt", elsewhere.key() + "/o.txt"},
      {"real/missing.txt", tree.key() + "/real/missing.txt"},
      {"linked/../real/f.txt", tree.key() + "/real/f.txt"},
  };
  RealPathCache cache;
  for (int pass = 0; pass < 2; ++pass)
    for (const Case& c : cases) {
      EXPECT_EQ(cache.resolve(tree.path(c.path)), c.real) << c.path;
      EXPECT_EQ(real_path(tree.path(c.path)), c.real) << c.path;
    }
}

}  // namespace
}  // namespace qmk
