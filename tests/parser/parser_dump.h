#pragma once

#include <string>

#include "parser/ast.h"
#include "utils/numbers.h"

namespace qmk::test {

// Compact text form of a tree: statements as key=value, blocks in braces, numbers as N5,
// quoted text in double quotes, comments as #text.
inline void dump_value(const ParsedFile& f, const AstValue& v, std::string& out);

inline void dump_items(const ParsedFile& f, const NodeList& items, std::string& out) {
  bool first = true;
  for (const AstNode& n : items) {
    if (!first) out += ' ';
    first = false;
    if (const auto* s = n.statement()) {
      out += f.key(*s);
      out += operator_text(s->op);
      dump_value(f, s->value, out);
    } else if (const auto* b = n.bare_value()) {
      dump_value(f, b->value, out);
    } else {
      const auto* c = n.comment();
      out += '#';
      out += f.text_view().substr(c->text_start, c->text_end - c->text_start);
    }
  }
}

inline void dump_value(const ParsedFile& f, const AstValue& v, std::string& out) {
  switch (v.kind()) {
    case AstValue::Kind::Scalar:
      out += f.text_view().substr(v.scalar()->start, v.scalar()->end - v.scalar()->start);
      break;
    case AstValue::Kind::Quoted:
      out += '"' + v.quoted()->text + '"';
      break;
    case AstValue::Kind::Number:
      out += 'N' + format_f64(v.number()->value);
      break;
    case AstValue::Kind::Bool:
      out += v.boolean()->value ? "YES" : "NO";
      break;
    case AstValue::Kind::Block:
      out += '{';
      dump_items(f, v.block()->children, out);
      out += '}';
      break;
    case AstValue::Kind::TaggedBlock: {
      const auto* t = v.tagged_block();
      out += f.text_view().substr(t->tag_start, t->tag_end - t->tag_start);
      out += '{';
      dump_items(f, t->children, out);
      out += '}';
      break;
    }
  }
}

inline std::string dump(const ParsedFile& f) {
  std::string out;
  dump_items(f, f.items, out);
  return out;
}

// The syntax findings in order: a code ("QMK6001") or "near" for the
// "Parsing error near" findings, space separated.
inline std::string codes(const ParsedFile& f) {
  std::string out;
  for (const auto& e : f.errors) {
    if (!out.empty()) out += ' ';
    out += e.message.starts_with("QMK") ? e.message.substr(0, 7) : "near";
  }
  return out;
}

}  // namespace qmk::test
