// Computes every fix for an arbitrary text: no crash, and the edits of each
// action never overlap.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "features/code_actions/code_action_request.h"
#include "features/code_actions/edit_set.h"
#include "parser/parser.h"

namespace {

qmk::Json every_kind() {
  const auto d = [](const char* code, qmk::Json data) {
    qmk::Json out{{"code", code},
                  {"message", "m"},
                  {"range", {{"start", {{"line", 0}, {"character", 0}}}, {"end", {{"line", 0}, {"character", 3}}}}}};
    // Codes given null get no data field at all rather than a null one.
    if (!data.is_null()) out["data"] = std::move(data);
    return out;
  };
  return qmk::Json::array({d("casing", "name"), d("styling_path_separator", "a"), d("styling_trailing", nullptr),
                           d("styling_indent", nullptr), d("styling_assignment_space", nullptr),
                           d("styling_brace_space", nullptr), d("unnecessary_version", nullptr),
                           d("unescaped_quote", nullptr), d("QMK3007", "infantry")});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const qmk::Json diagnostics = every_kind();
  // Copied by length, so null bytes in the input stay in the text that is parsed and handed to the
  // request.
  const auto text = std::make_shared<const std::string>(reinterpret_cast<const char*>(data), size);
  const auto parsed = std::make_shared<const qmk::ParsedFile>(qmk::parse_script(text));
  const qmk::CodeActionRequest request{"file:///m/common/x.txt", "/m/common/x.txt", diagnostics,
                                       [text] { return text; }, [parsed] { return parsed; },
                                       [](std::string_view) { return std::optional<std::string>("infantry"); }};
  for (const auto& action : qmk::compute_code_actions(request)) {
    // Compares each edit with the next one. Writing i + 1 < size() keeps the loop out of an empty
    // list, where size() - 1 would wrap around.
    for (std::size_t i = 0; i + 1 < action.edits.size(); ++i) {
      if (qmk::edits_overlap(action.edits[i], action.edits[i + 1])) {
        std::fprintf(stderr, "overlapping edits in '%s'\n", action.title.c_str());
        // The abort is what makes the fuzzer record the input as a failure.
        std::abort();
      }
    }
  }
  return 0;
}
