// Code actions over the largest focus and event files of the reference game,
// as written and with every tab turned into four spaces and a trailing space
// on every line: all whole-file fixes computed for a request that names every
// kind of finding. Prints the p50 and p99 latency, the edit count and the
// answer size.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/code_actions/code_action_request.h"
#include "parser/parser.h"
#include "protocol/protocol_types.h"
#include "tests/support/fix_acceptance.h"
#include "utils/file_text.h"

namespace qmk {
namespace {

namespace fs = std::filesystem;

fs::path largest(const fs::path& folder) {
  fs::path best;
  std::uintmax_t size = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec))
    if (entry.is_regular_file() && entry.file_size() > size) {
      size = entry.file_size();
      best = entry.path();
    }
  return best;
}

std::string messed(const std::string& text) {
  std::string out;
  for (const char c : text) {
    if (c == '\t') {
      out.append("    ");
    } else if (c == '\n') {
      out.append(" \n");
    } else {
      out.push_back(c);
    }
  }
  return out;
}

void run(const std::string& name, const std::string& text) {
  const Json diagnostics = test::fix_acceptance::every_kind();
  const auto stored = std::make_shared<const std::string>(text);
  const auto parsed = std::make_shared<const ParsedFile>(parse_script(stored));
  const CodeActionRequest request{"file:///m/common/x.txt", "/m/common/x.txt", diagnostics,
                                  [stored] { return stored; }, [parsed] { return parsed; },
                                  [](std::string_view) { return std::optional<std::string>(); }};
  std::vector<double> ms;
  std::size_t edits = 0;
  std::size_t bytes = 0;
  for (int i = 0; i < 30; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const auto actions = compute_code_actions(request);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (i == 0) {
      Json answer = Json::array();
      for (const auto& a : actions) {
        edits += a.edits.size();
        for (const auto& e : a.edits) answer.push_back(Json{{"range", e.range}, {"newText", e.new_text}});
      }
      bytes = answer.dump().size();
    }
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-40s %8zu bytes  p50 %7.2f ms  p99 %7.2f ms  %7zu edits  %9zu answer bytes\n", name.c_str(),
              text.size(), ms[ms.size() / 2], ms[ms.size() * 99 / 100], edits, bytes);
}

}  // namespace
}  // namespace qmk

int main() {
  namespace fs = std::filesystem;
  const fs::path game = fs::path(QMK_REFERENCE_DIR) / "game";
  for (const char* folder : {"common/national_focus", "events"}) {
    const fs::path file = qmk::largest(game / folder);
    const auto text = qmk::read_utf8_file(file);
    if (!text) {
      std::printf("%s: not readable\n", file.c_str());
      continue;
    }
    qmk::run(file.filename().string(), *text);
    qmk::run(file.filename().string() + " (spaces, trailing)", qmk::messed(*text));
  }
  return 0;
}
