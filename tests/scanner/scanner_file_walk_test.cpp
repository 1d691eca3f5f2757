#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stop_token>
#include <string>
#include <vector>

#include "scanner/file_walk.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kText[] = {"txt"};

class FileWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("qmk_walk_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "common" / "inner");
    std::ofstream(root / "common" / "a.txt") << "a\n";
    std::ofstream(root / "common" / "inner" / "b.txt") << "b\n";
    // A link back up the tree is a cycle; a link out of the tree is walked.
    fs::create_directory_symlink("..", root / "common" / "inner" / "up");
    outside = root.string() + "_outside";
    fs::remove_all(outside);
    fs::create_directories(outside);
    std::ofstream(outside / "c.txt") << "c\n";
    std::ofstream(outside / "c.TXT") << "c\n";
    fs::create_directory_symlink(outside, root / "common" / "linked");
  }
  void TearDown() override {
    fs::remove_all(root);
    fs::remove_all(outside);
  }

  std::vector<std::string> names(const std::vector<fs::path>& files) const {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.lexically_relative(root).generic_string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path root;
  fs::path outside;
};

// Extensions match in any letter case; the cycle through "up" ends at the
// folder already entered.
TEST_F(FileWalk, FolderLinksAreFollowedOnce) {
  EXPECT_EQ(names(collect_files(root, kText, {}, false)),
            (std::vector<std::string>{"common/a.txt", "common/inner/b.txt", "common/linked/c.TXT",
                                      "common/linked/c.txt"}));
}

// A link to the root's parent or to "/" would walk everything around the
// root; neither is entered.
TEST_F(FileWalk, LinksAboveTheRootAreNotEntered) {
  fs::create_directory_symlink("/", root / "common" / "top");
  fs::create_directory_symlink(root.parent_path(), root / "common" / "parent");
  EXPECT_EQ(names(collect_files(root, kText, {}, false)),
            (std::vector<std::string>{"common/a.txt", "common/inner/b.txt", "common/linked/c.TXT",
                                      "common/linked/c.txt"}));
}

TEST_F(FileWalk, StopsOnceAsked) {
  std::stop_source source;
  source.request_stop();
  EXPECT_TRUE(collect_files(root, kText, {}, false, source.get_token()).empty());
  // Asked while walking: nothing after the request is visited.
  std::vector<fs::path> seen;
  std::stop_source during;
  walk_files(
      root, {}, false,
      [&](const fs::path& file) {
        seen.push_back(file);
        during.request_stop();
      },
      during.get_token());
  EXPECT_EQ(seen.size(), 1u);
}

// A folder mounted inside the tree a second time is entered once. Runs in a
// child with a mount namespace of its own, so the mount never outlives it.
TEST_F(FileWalk, AFolderSeenTwiceIsEnteredOnce) {
  fs::create_directories(root / "mirror");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) ::_exit(77);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
    if (::mount((root / "common").c_str(), (root / "mirror").c_str(), nullptr, MS_BIND, nullptr) != 0) ::_exit(77);
    const auto files = collect_files(root, kText, {}, false);
    ::_exit(static_cast<int>(files.size()));
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace here";
  // a.txt, inner/b.txt and the two files behind common/linked, once.
  EXPECT_EQ(WEXITSTATUS(status), 4) << "common/ and mirror/ are one folder";
}

}  // namespace
}  // namespace qmk
