#include <gtest/gtest.h>

#include <sched.h>
#include <grp.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stop_token>
#include <string>
#include <vector>

#include "scanner/file_walk.h"
#include "scanner/scan_files.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kText[] = {"txt"};

class FileWalk : public ::testing::Test {
 protected:
  void SetUp() override {
    base = fs::temp_directory_path() / ("qmk_walk_" + std::to_string(::getpid()));
    fs::remove_all(base);
    root = base / "mod";
    fs::create_directories(root / "common" / "inner");
    std::ofstream(root / "common" / "a.txt") << "a\n";
    std::ofstream(root / "common" / "inner" / "b.TXT") << "b\n";
    // Beside the root: a sibling mod whose files no walk of the root reads.
    outside = base / "other";
    fs::create_directories(outside);
    std::ofstream(outside / "c.txt") << "c\n";
  }
  void TearDown() override { fs::remove_all(base); }

  std::vector<std::string> names(const std::vector<fs::path>& files) const {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.lexically_relative(root).generic_string());
    std::sort(out.begin(), out.end());
    return out;
  }

  fs::path base;
  fs::path root;
  fs::path outside;
};

// Every walker reads the real files below the root once: a link is never
// followed, whether it leads back up (a cycle), above the root (to "/", to
// the folder around it), beside it, or to a folder or file inside it; a FIFO
// is passed over.
TEST_F(FileWalk, LinksAreNotFollowed) {
  struct Link {
    const char* name;
    fs::path target;
    bool folder;
  };
  const Link links[] = {
      {"common/inner/up", "..", true},
      {"common/top", "/", true},
      {"common/parent", base, true},
      {"up", "..", true},
      {"common/beside", outside, true},
      {"common/again", root / "common", true},
      {"common/alias.txt", "a.txt", false},
      {"common/passwd.txt", "/etc/passwd", false},
      {"common/other.txt", outside / "c.txt", false},
  };
  for (const Link& link : links) {
    if (link.folder) fs::create_directory_symlink(link.target, root / link.name);
    else fs::create_symlink(link.target, root / link.name);
  }
  ASSERT_EQ(::mkfifo((root / "common" / "pipe.txt").c_str(), 0600), 0);
  const std::vector<std::string> expected = {"common/a.txt", "common/inner/b.TXT"};
  EXPECT_EQ(names(collect_files(root, kText, {}, false)), expected);
  std::vector<fs::path> scanned;
  const std::vector<std::string> roots = {root.string()};
  for (const auto& [key, file] : collect_scan_files(roots, std::vector<std::string_view>{"txt", "TXT"}, {}, {}))
    scanned.push_back(file.path);
  EXPECT_EQ(names(scanned), expected);
  // The root named through a link is walked as itself.
  fs::create_directory_symlink(root, base / "named");
  std::vector<std::string> through;
  for (const auto& f : collect_files(base / "named", kText, {}, false))
    through.push_back(f.lexically_relative(base / "named").generic_string());
  std::sort(through.begin(), through.end());
  EXPECT_EQ(through, expected);
}

// A folder the loaders read by name (localisation, common/defines) is walked
// only when no folder on the way is a link.
TEST_F(FileWalk, FoldersInsideARootAreRealFolders) {
  fs::create_directories(root / "localisation");
  fs::create_directory_symlink(outside, root / "linked");
  fs::create_directories(root / "common" / "defines");
  fs::create_directory_symlink(outside, root / "common" / "linked_defines");
  std::ofstream(root / "file.txt") << "";
  struct Case {
    const char* relative;
    bool found;
  };
  const Case cases[] = {
      {"localisation", true}, {"common/defines", true}, {"linked", false},       {"common/linked_defines", false},
      {"missing", false},     {"file.txt", false},      {"../mod/common", false}, {"", true},
  };
  for (const Case& c : cases) {
    const auto folder = real_folder_below(root, c.relative);
    EXPECT_EQ(folder.has_value(), c.found) << c.relative;
    if (folder && *c.relative) EXPECT_EQ(*folder, root / c.relative) << c.relative;
  }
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

// A walk asked to tell of the folders it cannot list or enter names each
// once and passes over it; the folders it reads give their files as ever.
// Runs in a child as an ordinary user, whom the folders' modes stop (root
// reads any folder).
TEST_F(FileWalk, FoldersItCannotListOrEnterAreTold) {
  std::ofstream(root / "common" / "shut.txt") << "s\n";
  for (const char* folder : {"hidden", "shut/inner"}) fs::create_directories(root / folder);
  std::ofstream(root / "hidden" / "h.txt") << "h\n";
  std::ofstream(root / "shut" / "s.txt") << "s\n";
  fs::permissions(root / "hidden", fs::perms::none);
  fs::permissions(root / "shut", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(pipe_ends[0]);
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(77);
    std::string out;
    const auto files = collect_files(root, kText, {}, false, {}, [&](const fs::path& folder) {
      out += "told " + folder.lexically_relative(root).generic_string() + "\n";
    });
    for (const auto& file : files) out += file.lexically_relative(root).generic_string() + "\n";
    if (::write(pipe_ends[1], out.data(), out.size()) != static_cast<ssize_t>(out.size())) ::_exit(1);
    ::_exit(0);
  }
  ::close(pipe_ends[1]);
  std::string got;
  char buffer[512];
  for (ssize_t n; (n = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0;)
    got.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_ends[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  fs::permissions(root / "hidden", fs::perms::owner_all);
  fs::permissions(root / "shut", fs::perms::owner_all);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot run as another user here";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; (end = got.find('\n', at)) != std::string::npos; at = end + 1)
    lines.push_back(got.substr(at, end - at));
  std::sort(lines.begin(), lines.end());
  const std::vector<std::string> expected = {"common/a.txt", "common/inner/b.TXT", "common/shut.txt", "told hidden",
                                             "told shut"};
  EXPECT_EQ(lines, expected);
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
  // a.txt and inner/b.TXT, once.
  EXPECT_EQ(WEXITSTATUS(status), 2) << "common/ and mirror/ are one folder";
}

}  // namespace
}  // namespace qmk
