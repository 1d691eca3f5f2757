#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "scanner/scan_job.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

class ScanJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qmk_scan_job_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path write(const std::string& name, const std::string& bytes) {
    const fs::path path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path dir_;
};

// Records, per file handed to the extractor, its path and top-level keys.
struct Seen {
  std::string path;
  std::vector<std::string> keys;
};

std::vector<Seen> run(std::span<const fs::path> files, const IgnorePatterns& ignore) {
  std::vector<Seen> seen;
  run_scan_job(files, ignore, [&](Items items, std::string_view text, std::string_view path) {
    Seen s{std::string(path), {}};
    for_each_statement(items, text, [&](const AstNode::Statement&, std::string_view key) { s.keys.emplace_back(key); });
    seen.push_back(std::move(s));
  });
  return seen;
}

TEST_F(ScanJobTest, HandsEveryReadableFileInListOrder) {
  const std::vector<fs::path> files = {
      write("b.txt", "b1 = { }\nb2 = yes\n"),
      write("unclosed.txt", "u1 = 1\nu2 = {\n  x = 1\n"),  // still extracted
      dir_ / "missing.txt",                                 // skipped silently
      write("latin1.txt", "bad = \"caf\xe9\"\n"),           // not UTF-8: skipped
      write("a.txt", "\xef\xbb\xbf" "a1 = 1\n"),            // byte-order mark dropped
  };
  const std::vector<Seen> seen = run(files, nullptr);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].path, files[0].native());
  EXPECT_EQ(seen[0].keys, (std::vector<std::string>{"b1", "b2"}));
  EXPECT_EQ(seen[1].keys, (std::vector<std::string>{"u1", "u2"}));
  EXPECT_EQ(seen[2].keys, (std::vector<std::string>{"a1"}));
}

TEST_F(ScanJobTest, IgnoredPathsAreNeverOpened) {
  auto list = std::make_shared<IgnorePatternList>();
  list->push_back(std::make_shared<const re2::RE2>("skip_me"));
  const IgnorePatterns ignore = list;
  // A FIFO would block a reader: the ignore test must come before any open.
  const fs::path fifo = dir_ / "skip_me.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::vector<fs::path> files = {fifo, write("kept.txt", "k = 1\n")};
  const std::vector<Seen> seen = run(files, ignore);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].keys, (std::vector<std::string>{"k"}));
}

TEST_F(ScanJobTest, EmptyListDoesNothing) { EXPECT_TRUE(run({}, nullptr).empty()); }

}  // namespace
}  // namespace qmk
