// parse_dump <folder> [out [extension...]]: writes the full tree (every field and range) and the
// findings of every file with one of the extensions (".txt" when none is given) under the folder, files in path order, so the output of two parser builds can be compared
// with diff. Not a timing program; it is kept beside the benchmarks because it reads the same files.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "parser/parser.h"

namespace {

// Written as start line:column-end line:column, for example "3:1-3:9", with the parser's numbers
// unchanged.
void put_range(std::string& out, const qmk::LineColRange& r) {
  out += std::to_string(r.start_line) + ':' + std::to_string(r.start_col) + '-' + std::to_string(r.end_line) +
         ':' + std::to_string(r.end_col);
}

// Declared ahead because the two functions call each other: a block's value dumps its items, and
// each item dumps its value.
void dump_items(const qmk::ParsedFile& f, const qmk::NodeList& items, int depth, std::string& out);

void dump_value(const qmk::ParsedFile& f, const qmk::AstValue& v, const qmk::LineColRange& range, int depth,
                std::string& out) {
  const std::string_view t = f.text_view();
  char num[64];
  switch (v.kind()) {
    case qmk::AstValue::Kind::Scalar:
      // A scalar holds only offsets, so its text is cut from the file's own text; a quoted value
      // carries its text itself.
      out += "S[" + std::string(t.substr(v.scalar()->start, v.scalar()->end - v.scalar()->start)) + ']';
      break;
    case qmk::AstValue::Kind::Quoted:
      out += "Q[" + v.quoted()->text + ']';
      break;
    case qmk::AstValue::Kind::Number:
      // Seventeen significant digits tell any two different doubles apart, so a small change in a
      // parsed number shows up in the diff: 0.1 prints as 0.10000000000000001. The longest result
      // fits easily in 64 characters.
      std::snprintf(num, sizeof num, "N[%.17g]", v.number()->value);
      out += num;
      break;
    case qmk::AstValue::Kind::Bool:
      out += v.boolean()->value ? "B[yes]" : "B[no]";
      break;
    case qmk::AstValue::Kind::Block:
      out += "{\n";
      // Children are indented one level deeper, at two spaces per level, while the closing brace
      // goes back to this level. The line break after it is left to dump_items.
      dump_items(f, v.block()->children, depth + 1, out);
      out.append(static_cast<std::size_t>(depth) * 2, ' ') += '}';
      break;
    case qmk::AstValue::Kind::TaggedBlock: {
      const auto* tb = v.tagged_block();
      out += "T[" + std::string(t.substr(tb->tag_start, tb->tag_end - tb->tag_start)) + "] ";
      put_range(out, tb->brace_range(range));
      out += " {\n";
      dump_items(f, tb->children, depth + 1, out);
      out.append(static_cast<std::size_t>(depth) * 2, ' ') += '}';
      break;
    }
  }
}

void dump_items(const qmk::ParsedFile& f, const qmk::NodeList& items, int depth, std::string& out) {
  for (const qmk::AstNode& n : items) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    if (const auto* s = n.statement()) {
      out += "K[" + std::string(f.key(*s)) + "] " + std::to_string(s->key_start) + ' ';
      put_range(out, s->key_range());
      out += ' ' + std::string(qmk::operator_text(s->op)) + ' ';
      put_range(out, s->op_range());
      out += ' ';
      put_range(out, s->value_range);
      out += ' ';
      dump_value(f, s->value, s->value_range, depth, out);
    } else if (const auto* b = n.bare_value()) {
      out += "V ";
      put_range(out, b->range);
      out += ' ';
      dump_value(f, b->value, b->range, depth, out);
    } else {
      // What is neither a statement nor a bare value is taken to be a comment, without a check. A
      // further node kind would need its own branch before this one.
      const auto* c = n.comment();
      out += "C " + std::to_string(c->text_start) + ' ' + std::to_string(c->text_end) + ' ';
      put_range(out, c->range);
    }
    out += '\n';
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: parse_dump <folder> [out [extension...]]\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  // The list starts at the fourth argument. min() keeps the start within argv when only the folder
  // is given, which makes the range empty. Extensions include the dot, and choosing them requires
  // naming an output file first.
  std::vector<std::string> extensions(argv + std::min(argc, 3), argv + argc);
  if (extensions.empty()) extensions.emplace_back(".txt");
  std::vector<std::filesystem::path> paths;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file() && std::find(extensions.begin(), extensions.end(), e.path().extension()) != extensions.end())
      paths.push_back(e.path());
  // Directory order is unspecified; without the sort, two dumps of the same folder could differ in
  // order alone.
  std::sort(paths.begin(), paths.end());
  std::FILE* out = argc > 2 ? std::fopen(argv[2], "wb") : stdout;
  if (out == nullptr) return 1;
  for (const auto& p : paths) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream buf;
    buf << in.rdbuf();
    const qmk::ParsedFile f = qmk::parse_script(buf.str());
    // The path is relative to the root and uses forward slashes, so dumps of the same tree in two
    // places still compare equal.
    std::string s = "=== " + std::filesystem::relative(p, root).generic_string() + (f.unclosed ? " unclosed\n" : "\n");
    dump_items(f, f.items, 0, s);
    // Findings follow the whole tree in the order the parser stored them, so a change in their
    // order also shows in the diff.
    for (const auto& e : f.errors) {
      s += "! ";
      put_range(s, e.range);
      s.append(1, ' ').append(e.message.view()).append(1, '\n');
    }
    // Written by length, so a zero byte in a script does not cut the output short.
    std::fwrite(s.data(), 1, s.size(), out);
  }
  if (out != stdout) std::fclose(out);
  return 0;
}
