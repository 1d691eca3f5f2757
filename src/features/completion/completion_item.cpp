/*
 * Writes completion items as JSON objects straight onto the end of a string, for items built per
 * request and for symbol items.
 */
#include "features/completion/completion_item.h"

#include <cstdint>

#include "protocol/json_writer.h"

namespace qmk {
namespace {

// Leaves the object open: the caller adds its optional fields, each with a leading comma, and then
// the closing brace.
void append_head(std::string& out, std::string_view label, CompletionItemKind kind) {
  out += "{\"label\":";
  append_json_string(out, label);
  out += ",\"kind\":";
  append_json_number(out, static_cast<std::int64_t>(kind));
}

}  // namespace

// Where a client compares sort texts by character code, the leading digit puts these items before
// labels that begin with a letter.
std::string sort_text_for(std::string_view label) {
  std::string out = "0_";
  out += label;
  return out;
}

void append_item_json(std::string& out, const CompletionItem& item) {
  append_head(out, item.label, item.kind);
  if (item.detail) {
    out += ",\"detail\":";
    append_json_string(out, *item.detail);
  }
  if (item.documentation) {
    out += ",\"documentation\":";
    // Markdown needs an object that names its kind; a plain string is read as plain text.
    if (item.documentation->markdown) {
      out += "{\"kind\":\"markdown\",\"value\":";
      append_json_string(out, item.documentation->value);
      out += '}';
    } else {
      append_json_string(out, item.documentation->value);
    }
  }
  if (item.sort_text) {
    out += ",\"sortText\":";
    append_json_string(out, *item.sort_text);
  }
  out += '}';
}

void append_item_json(std::string& out, const SymbolCompletion& item) {
  append_head(out, item.label, item.kind);
  out += ",\"detail\":";
  append_json_string(out, item.detail);
  if (item.documentation) {
    out += ",\"documentation\":";
    append_json_string(out, *item.documentation);
  }
  out += '}';
}

}  // namespace qmk
