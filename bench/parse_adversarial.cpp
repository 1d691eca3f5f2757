// parse_adversarial [bytes [name part]]: single-thread throughput of parse_script on texts built to provoke
// slow paths (failing lines, unclosed quotes, deep nesting, stray braces, lone carriage returns),
// each about `bytes` long (default 1 MB), only the shapes whose name holds `name part` when given.
// Prints MB/s per shape and the slowest shape.
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "parser/parser.h"
#include "support/bench_process.h"

namespace {

struct Shape {
  const char* name;
  std::function<std::string(std::size_t)> make;
};

// `head`, then `unit` repeated until the text holds `bytes`, then `tail`.
std::string repeat(std::string_view head, std::string_view unit, std::string_view tail, std::size_t bytes) {
  // Only whole units are added, so the text may pass `bytes` by less than one unit. With head "a =
  // ", unit "b = ", tail "c\n" and 20 bytes, four units are added and the result has 22. `unit`
  // must not be empty, or the loop would never end.
  std::string s(head);
  while (s.size() + tail.size() < bytes) s += unit;
  s += tail;
  return s;
}

// Builds one unit of `depth` nested blocks around `inner`, then repeats it whole, so the nesting
// returns to zero after each unit. Depth 200 around "x = 1\n" makes 200 * 6 + 6 + 200 * 2 = 1606
// bytes, and a text of 1,048,576 bytes needs 653 such units.
std::string deep_chunks(std::size_t bytes, int depth, std::string_view inner) {
  std::string unit;
  for (int d = 0; d < depth; ++d) unit += "a = {\n";
  unit += inner;
  for (int d = 0; d < depth; ++d) unit += "}\n";
  return repeat("", unit, "", bytes);
}

const std::vector<Shape>& shapes() {
  // Some literals are split before a digit because a hex escape takes in every hex digit that
  // follows: written in one piece, "\xB4" and "2" would be read as a single escape that doesn't
  // fit a char.
  static const std::vector<Shape> all = {
      {"failing lines in an open block", [](std::size_t n) { return repeat("{\n", "! \"\n", "", n); }},
      {"failing lines after a stray brace", [](std::size_t n) { return repeat("}\n", "! \"\n", "", n); }},
      {"failing lines with braces", [](std::size_t n) { return repeat("", "! { \" } x\n", "", n); }},
      {"bad characters in nested blocks",
       [](std::size_t n) { return repeat("", "a = {\n\tb = {\n\t\tx = 1\xC2\xB4" "2\n\t\ty = 2\n\t}\n}\n", "", n); }},
      {"one block of bad lines", [](std::size_t n) { return repeat("a = {\n", "\tx = 1;\n\ty = 250\xC2\xA7\n", "}\n", n); }},
      {"trailing commas", [](std::size_t n) { return repeat("", "a = { b = 1, }\n", "", n); }},
      {"unterminated quote in a block", [](std::size_t n) { return repeat("a = { b = \"\n", "c = { d = 1 }\n", "", n); }},
      {"unterminated quotes per line", [](std::size_t n) { return repeat("x = {\n", "a = \\\"b \"\n", "", n); }},
      {"deep nesting", [](std::size_t n) { return deep_chunks(n, 200, "x = 1\n"); }},
      {"deep nesting with a bad line", [](std::size_t n) { return deep_chunks(n, 200, "x = 1\xC2\xB4" "2\n"); }},
      {"nesting over the limit", [](std::size_t n) { return deep_chunks(n, 300, "x = 1\n"); }},
      {"many stray braces", [](std::size_t n) { return repeat("", "a = 1 }\n}\n", "", n); }},
      {"stray braces after unclosed", [](std::size_t n) { return repeat("{\n", "a = 1 }\n}\n{\n", "", n); }},
      {"lone carriage returns", [](std::size_t n) { return repeat("", "a = 1\rb = { c = 2 }\rd = \"x\"\r", "", n); }},
      {"comment ended by a lone carriage return", [](std::size_t n) { return repeat("", "# c\r\"x\n", "", n); }},
      {"repeated assignments", [](std::size_t n) { return repeat("a = ", "b = ", "c\n", n); }},
      {"section signs and leading dots", [](std::size_t n) { return repeat("", "x = .5 y = \xC2\xA7\n", "", n); }},
      {"words before comment lines", [](std::size_t n) { return repeat("", "a\n# c\n", "", n); }},
  };
  return all;
}

}  // namespace

int main(int argc, char** argv) {
  // The default is 1,048,576 bytes. An argument that does not start with a number is read as 0,
  // and repeat() then adds no units.
  const std::size_t bytes = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : std::size_t{1} << 20;
  double worst = 1e300;
  const char* worst_name = "";
  const std::string_view only = argc > 2 ? argv[2] : "";
  for (const Shape& shape : shapes()) {
    // A case-sensitive substring match: "deep" selects the two shapes whose names begin with "deep
    // nesting".
    if (std::string_view(shape.name).find(only) == std::string_view::npos) continue;
    const std::string text = shape.make(bytes);
    double best = 1e300;
    std::size_t findings = 0;
    // Best of up to five runs, fewer when one run is slow.
    double spent = 0;
    // The first run always happens; later ones start only while less than 2 s of CPU time is
    // spent. Runs of 0.9 s stop after three, since 1.8 is still below the limit and 2.7 is not.
    for (int r = 0; r < 5 && spent < 2.0; ++r) {
      const double start = qmk::bench::thread_cpu_seconds();
      findings = qmk::parse_script(text).errors.size();
      const double took = qmk::bench::thread_cpu_seconds() - start;
      best = std::min(best, took);
      spent += took;
    }
    // A time too short to measure counts as very fast, so that such a shape can't be named the
    // slowest.
    const double mbps = best > 0 ? static_cast<double>(text.size()) / 1e6 / best : 1e9;
    std::printf("%-42s %9zu bytes %8zu findings %10.1f MB/s\n", shape.name, text.size(), findings, mbps);
    // Shows each result at once, even when the output goes to a pipe and the next shape is slow.
    std::fflush(stdout);
    if (mbps < worst) worst = mbps, worst_name = shape.name;
  }
  std::printf("worst: %s, %.1f MB/s\n", worst_name, worst);
  return 0;
}
