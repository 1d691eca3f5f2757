#pragma once

#include <optional>
#include <string>
#include <vector>

#include "protocol/json.h"
#include "utils/text_position.h"

namespace qmk {

// One protocol text edit: a range in protocol positions and its new text.
struct TextEditValue {
  Range range;
  std::string new_text;
  friend bool operator==(const TextEditValue&, const TextEditValue&) = default;
};

// A quick fix over one document.
struct CodeActionValue {
  std::string title;
  std::optional<Json> diagnostic;  // the fixed diagnostic as received; none for whole-file fixes
  std::vector<TextEditValue> edits;
  bool preferred = false;
};

// The kinds of finding met among the diagnostics of one request.
struct FileFixFlags {
  bool casing = false;
  bool trailing = false;
  bool indentation = false;
  bool assignment = false;
  bool braces = false;
  bool versions = false;
  bool quotes = false;
  bool eof_newline = false;
  bool path_separators = false;
  bool unit_type_casing = false;

  // Any flag that brings in the combined styling fix.
  bool any_styling() const {
    return casing || trailing || indentation || assignment || braces || versions || quotes || eof_newline ||
           path_separators;
  }
};

}  // namespace qmk
