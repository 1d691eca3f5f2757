// Every whole-file fix applied once to copies of the largest script files of
// the reference game and to messy variants of them (spacing removed, tabs as
// spaces with trailing blanks, braces on next lines after a comment, CR LF):
// afterwards no finding of the kinds a fix answers may be left, the tree must
// be the same apart from layout and the declared casing, and every comment
// must stay. The game is read in place; the variants and the fixed texts are
// written to a temporary folder (kept with --keep). Prints one line per file
// and variant, the problems found and the time taken; exits with status 1
// when any fix failed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "tests/support/fix_acceptance.h"
#include "utils/file_text.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;
namespace fa = test::fix_acceptance;

constexpr std::size_t kFiles = 15;

// Script files of the game's script folders, largest first.
std::vector<fs::path> largest_scripts(const fs::path& game, std::size_t count) {
  std::vector<std::pair<std::uintmax_t, fs::path>> found;
  for (const char* folder : {"common", "events", "history", "interface"}) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(game / folder, ec), end; !ec && it != end; it.increment(ec)) {
      if (!it->is_regular_file()) continue;
      const std::string ext = it->path().extension().string();
      if (ext != ".txt" && ext != ".gfx" && ext != ".gui") continue;
      found.emplace_back(it->file_size(), it->path());
    }
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<fs::path> out;
  for (std::size_t i = 0; i < found.size() && i < count; ++i) out.push_back(found[i].second);
  return out;
}

void write(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

std::string slug(std::string_view name) {
  std::string out;
  for (const char c : name) out.push_back((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ? c : '_');
  return out;
}

}  // namespace
}  // namespace qmk

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const bool keep = argc > 1 && std::string_view(argv[1]) == "--keep";
  const fs::path game = fs::path(QMK_REFERENCE_DIR) / "game";
  if (!fs::is_directory(game)) {
    std::printf("reference game not found at %s; skipped\n", game.c_str());
    return 0;
  }
  const fs::path out_dir = fs::temp_directory_path() / ("qmk_fix_all_" + std::to_string(::getpid()));
  std::size_t failures = 0;
  std::size_t checked = 0;
  const auto start = std::chrono::steady_clock::now();
  for (const fs::path& file : qmk::largest_scripts(game, qmk::kFiles)) {
    const auto text = qmk::read_utf8_file(file);
    const std::string relative = fs::relative(file, game).generic_string();
    if (!text) {
      std::printf("%s: not readable\n", relative.c_str());
      continue;
    }
    for (const auto& [variant, variant_text] : qmk::fa::variants(*text)) {
      const fs::path copy = out_dir / qmk::slug(variant) / relative;
      qmk::write(copy, variant_text);
      const std::string uri = "file://" + copy.generic_string();
      const auto file_start = std::chrono::steady_clock::now();
      const auto problems = qmk::fa::check_fixes(uri, variant_text);
      const double ms =
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - file_start).count();
      std::printf("%-60s %-36s %9zu bytes %9.1f ms  %s\n", relative.c_str(), variant.c_str(), variant_text.size(), ms,
                  problems.empty() ? "ok" : "FAILED");
      for (const auto& p : problems) std::printf("    %s\n", p.c_str());
      ++checked;
      failures += problems.empty() ? 0 : 1;
    }
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%zu texts checked, %zu failed, %.1f s\n", checked, failures, seconds);
  if (keep) {
    std::printf("copies kept in %s\n", out_dir.c_str());
  } else {
    std::error_code ec;
    fs::remove_all(out_dir, ec);
  }
  return failures == 0 ? 0 : 1;
}
