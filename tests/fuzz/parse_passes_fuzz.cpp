// Checks that leaving out the raw-text passes for a text the grammar read whole never drops a
// finding: parse_script must give what it gives with the passes always run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "parser/parse_checks.h"
#include "parser/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const qmk::ParsedFile quick = qmk::parse_script(text);
  const qmk::ParsedFile full = qmk::parse_script_with_all_passes(text);
  if (quick.errors != full.errors || quick.unclosed != full.unclosed) {
    std::fprintf(stderr, "findings differ: %zu without the passes, %zu with them\n", quick.errors.size(),
                 full.errors.size());
    std::abort();
  }
  return 0;
}
