/*
 * Checks the file readers against plain files, links, pipes, devices, folders and files at and
 * just over the size limit. The fixture builds the same folder anew for each test and removes it
 * afterwards, so a test may add files of its own. The readers differ in strictness: the byte
 * readers follow links and judge the target, the UTF-8 reader also refuses invalid text, and the
 * disk text reader refuses a path that is itself a link. A reader that opens or reads the special
 * files carelessly would hang here rather than fail.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "utils/file_text.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

// A folder of special files: none of them may block or exhaust a read.
class FileText : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    dir = fs::temp_directory_path() / ("qmk_file_text_" + std::to_string(::getpid()));
    // Clears what an aborted run with the same process id may have left; otherwise creating the
    // links and the pipe again would fail.
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "plain.txt", std::ios::binary) << "a = b\n";
    std::ofstream(dir / "bad.txt", std::ios::binary) << "a = \xFF\n";
    fs::create_symlink(dir / "plain.txt", dir / "link.txt");
    // Nothing ever writes to this pipe, so a plain blocking open for reading would wait forever.
    ASSERT_EQ(::mkfifo((dir / "pipe.txt").c_str(), 0600), 0);
    fs::create_symlink(dir / "pipe.txt", dir / "pipe_link.txt");
    // The device never reports an end of file, so reading until the end would not stop.
    fs::create_symlink("/dev/zero", dir / "zero.txt");
    fs::create_symlink(dir / "missing.txt", dir / "dangling.txt");
    // Sparse: takes no room on disk.
    sparse(dir / "huge.txt", kMaxFileBytes + 1);
    sparse(dir / "limit.txt", kMaxFileBytes);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Growing an empty file with ftruncate leaves a hole that reads as zero bytes, which the head
  // test relies on. The function returns void because ASSERT macros need that; a failure leaves
  // this helper only, not the SetUp that called it.
  static void sparse(const fs::path& path, std::uint64_t size) {
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
  }

  fs::path dir;
};

TEST_F(FileText, OnlyRegularFilesUpToTheLimitAreRead) {
  struct Case {
    const char* name;
    FileReadError error;
    const char* message;  // checked when not null
  };
  const Case cases[] = {
      {"plain.txt", FileReadError::None, ""},
      {"link.txt", FileReadError::None, ""},
      {"limit.txt", FileReadError::None, ""},
      {"pipe.txt", FileReadError::NotRegular, "not a regular file"},
      {"pipe_link.txt", FileReadError::NotRegular, "not a regular file"},
      {"zero.txt", FileReadError::NotRegular, "not a regular file"},
      {"folder", FileReadError::NotRegular, "not a regular file"},
      {"missing.txt", FileReadError::Open, "No such file or directory"},
      {"dangling.txt", FileReadError::Open, "No such file or directory"},
      {"huge.txt", FileReadError::TooLarge, "larger than 64 MiB; not read"},
  };
  for (const auto& c : cases) {
    const FileBytes got = read_regular_file(dir / c.name);
    EXPECT_EQ(got.error, c.error) << c.name;
    // Bytes are present exactly when there is no error, so callers may test either one.
    EXPECT_EQ(got.bytes.has_value(), c.error == FileReadError::None) << c.name;
    EXPECT_EQ(got.message, c.message) << c.name;
  }
  EXPECT_EQ(*read_regular_file(dir / "link.txt").bytes, "a = b\n");
  // The limit is inclusive: a file of exactly kMaxFileBytes is read whole, and one byte more is
  // refused.
  EXPECT_EQ(read_regular_file(dir / "limit.txt").bytes->size(), kMaxFileBytes);
}

TEST_F(FileText, SmallerLimitsAndGrowingFiles) {
  // "a = b\n" is six bytes long, so a limit of 5 refuses the file and a limit of 6 reads it all.
  const FileBytes capped = read_regular_file(dir / "plain.txt", 5);
  EXPECT_EQ(capped.error, FileReadError::TooLarge);
  EXPECT_EQ(capped.message, "larger than 5 bytes; not read");
  EXPECT_EQ(*read_regular_file(dir / "plain.txt", 6).bytes, "a = b\n");
  // A kernel file reports size 0 and is still read up to the limit only.
  const FileBytes proc = read_regular_file("/proc/self/status", 8);
  // With a reported size of 0, a check of the size alone would let the file pass; the error has to
  // come from counting the bytes actually read.
  EXPECT_EQ(proc.error, FileReadError::TooLarge);
}

TEST_F(FileText, HeadReadsOnlyTheFirstBytes) {
  EXPECT_EQ(read_file_head(dir / "plain.txt", 3), "a =");
  EXPECT_EQ(read_file_head(dir / "plain.txt", 100), "a = b\n");
  // The size limit does not apply to a head: the file refused as a whole still gives its first
  // four bytes, zeros from the hole.
  EXPECT_EQ(read_file_head(dir / "huge.txt", 4), std::string(4, '\0'));
  for (const char* name : {"pipe.txt", "pipe_link.txt", "zero.txt", "folder", "missing.txt"})
    EXPECT_FALSE(read_file_head(dir / name, 6)) << name;
}

TEST_F(FileText, ConvenienceReaders) {
  std::string error;
  EXPECT_FALSE(read_file_bytes(dir / "zero.txt", &error));
  EXPECT_EQ(error, "not a regular file");
  // The same string is passed again, so the new message must replace the old one, not be added to
  // it.
  EXPECT_FALSE(read_file_bytes(dir / "huge.txt", &error));
  EXPECT_EQ(error, "larger than 64 MiB; not read");
  EXPECT_EQ(read_utf8_file(dir / "link.txt"), "a = b\n");
  // Invalid UTF-8 is refused here, not repaired with replacement characters.
  EXPECT_FALSE(read_utf8_file(dir / "bad.txt"));
  EXPECT_FALSE(read_utf8_file(dir / "pipe.txt"));
  EXPECT_FALSE(read_utf8_file(dir / "huge.txt"));
  EXPECT_EQ(too_large_note("/m/a.txt"), "/m/a.txt is larger than 64 MiB; not read");
}

// Texts read to answer a request: as an editor shows them, and never through
// a link.
TEST_F(FileText, DiskTextsDropOneMarkAndRefuseLinks) {
  std::ofstream(dir / "marked.txt", std::ios::binary) << "\xEF\xBB\xBF" "a = b\n";
  std::ofstream(dir / "twice.txt", std::ios::binary) << "\xEF\xBB\xBF\xEF\xBB\xBF";
  std::ofstream(dir / "mark.txt", std::ios::binary) << "\xEF\xBB\xBF";
  // A relative target is resolved from the link's own folder, so this one does reach plain.txt. It
  // is refused for being a link, not for leading nowhere.
  fs::create_symlink("folder/../plain.txt", dir / "relative_link.txt");
  // Only one mark is dropped, so "twice.txt" keeps its second. A file holding just a mark gives an
  // empty text, which is distinct from the empty optional of a refusal.
  const struct Case {
    const char* name;
    std::optional<std::string> text;
  } cases[] = {
      {"plain.txt", "a = b\n"},
      {"marked.txt", "a = b\n"},
      {"twice.txt", "\xEF\xBB\xBF"},
      {"mark.txt", ""},
      {"link.txt", std::nullopt},
      {"relative_link.txt", std::nullopt},
      {"pipe_link.txt", std::nullopt},
      {"zero.txt", std::nullopt},
      {"dangling.txt", std::nullopt},
      {"pipe.txt", std::nullopt},
      {"bad.txt", std::nullopt},
      {"huge.txt", std::nullopt},
      {"folder", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(read_disk_text(dir / c.name), c.text) << c.name;
  // A link inside the path's folders is no reason to refuse.
  fs::create_directory_symlink(dir / "folder", dir / "folder_link");
  std::ofstream(dir / "folder" / "inner.txt", std::ios::binary) << "x\n";
  // Only the last component is checked for being a link, so a file inside a linked folder is still
  // read.
  EXPECT_EQ(read_disk_text(dir / "folder_link" / "inner.txt"), "x\n");
}

}  // namespace
}  // namespace qmk
