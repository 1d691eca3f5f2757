#include "features/rename/workspace_rename.h"

#include <algorithm>
#include <filesystem>

#include "features/rename/color_code_rename.h"
#include "parser/parser.h"
#include "utils/file_text.h"
#include "utils/line_index.h"
#include "utils/text_lines.h"

namespace qmk {
namespace {

constexpr std::uint32_t kBomBytes = 3;

bool starts_before(const LineColRange& a, const LineColRange& b) {
  return a.start_line != b.start_line ? a.start_line < b.start_line : a.start_col < b.start_col;
}

// Whether `later` (sorted after `earlier`) begins before `earlier` ends.
bool overlaps(const LineColRange& earlier, const LineColRange& later) {
  return later.start_line < earlier.end_line ||
         (later.start_line == earlier.end_line && later.start_col < earlier.end_col);
}

}  // namespace

std::vector<RenameEdit> script_rename_edits(std::string_view text, const ParsedFile& parse, ReferenceRules rules,
                                            const RenameNames& names) {
  std::vector<ByteEdit> found;
  if (rules) rules(parse.items, parse, names, found);
  if (found.empty()) return {};
  std::stable_sort(found.begin(), found.end(),
                   [](const ByteEdit& a, const ByteEdit& b) { return starts_before(a.range, b.range); });
  // The parse counts line 0 from after a byte-order mark the text may start with.
  const bool bom = has_bom(text) && parse.text_view().size() + kBomBytes == text.size();
  const LineIndex lines(text);
  std::vector<RenameEdit> out;
  out.reserve(found.size());
  const LineColRange* last = nullptr;
  for (ByteEdit& edit : found) {
    if (last && overlaps(*last, edit.range)) continue;
    last = &edit.range;
    LineColRange range = edit.range;
    if (bom && range.start_line == 0) range.start_col += kBomBytes;
    if (bom && range.end_line == 0) range.end_col += kBomBytes;
    out.push_back(RenameEdit{lines.to_lsp_range(range), std::move(edit.new_text)});
  }
  return out;
}

std::vector<RenameEdit> rename_edits_in_text(const RenameRequest& request, std::string_view text,
                                             const ParsedFile* parse) {
  if (request.category == RenameCategory::TextColors)
    return collect_color_code_edits(text, request.old_name, request.new_name);
  const RenameNames names{request.old_name, request.new_name};
  // A cheap test first: a file that never spells the old name has no reference.
  if (text.find(request.old_name) == std::string_view::npos) return {};
  if (parse) return script_rename_edits(text, *parse, reference_rules_for(request.category), names);
  const ParsedFile parsed = parse_script(text);
  return script_rename_edits(text, parsed, reference_rules_for(request.category), names);
}

std::optional<std::vector<FileRenameEdits>> rename_in_workspace_files(std::span<const RenameSource> sources,
                                                                      const RenameRequest& request,
                                                                      std::stop_token stop) {
  std::vector<FileRenameEdits> out;
  for (const RenameSource& source : sources) {
    if (stop.stop_requested()) return std::nullopt;
    std::vector<RenameEdit> edits;
    if (source.text) {
      edits = rename_edits_in_text(request, *source.text, source.parse.get());
    } else {
      const auto text = read_utf8_file(std::filesystem::path(source.file_key));
      if (!text) continue;
      edits = rename_edits_in_text(request, *text, nullptr);
    }
    if (!edits.empty()) out.push_back(FileRenameEdits{source.uri, std::move(edits)});
  }
  if (stop.stop_requested()) return std::nullopt;
  return out;
}

}  // namespace qmk
