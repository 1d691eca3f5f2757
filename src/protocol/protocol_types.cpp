/*
 * Converts protocol records between C++ structs and JSON, by two routes on the writing side. The
 * to_json and from_json overloads work on JSON values and call one another through the library for
 * nested records, while the append_json overloads write text straight into a string. Both routes
 * must keep the same members in the same order, or their texts would differ. Long diagnostic lists
 * go through write_publish_diagnostics_json, which fills one buffer and hands it to a sink
 * whenever it is large enough.
 */
#include "protocol/protocol_types.h"

#include "protocol/json_writer.h"

namespace qmk {

namespace {

// Throws the library's own type_error, so a number outside an enum reaches the caller as a
// Json::exception, just like a missing member or a wrong type.
[[noreturn]] void bad_value(const Json& j, const char* what) {
  throw Json::type_error::create(302, what, &j);
}

// An empty optional leaves the key out altogether instead of writing null. The value is assigned
// through the library's conversion, so this suits only values of bounded depth.
template <typename T>
void put_optional(Json& j, const char* key, const std::optional<T>& v) {
  if (v) j[key] = *v;
}

}  // namespace

// A braced list made only of pairs that start with a string becomes a JSON object, not an array;
// the other short records below rely on this too.
void to_json(Json& j, const Position& v) { j = Json{{"line", v.line}, {"character", v.character}}; }

void from_json(const Json& j, Position& v) {
  j.at("line").get_to(v.line);
  j.at("character").get_to(v.character);
}

void to_json(Json& j, const Range& v) { j = Json{{"start", v.start}, {"end", v.end}}; }

void from_json(const Json& j, Range& v) {
  j.at("start").get_to(v.start);
  j.at("end").get_to(v.end);
}

void to_json(Json& j, const Location& v) { j = Json{{"uri", v.uri}, {"range", v.range}}; }

void from_json(const Json& j, Location& v) {
  j.at("uri").get_to(v.uri);
  j.at("range").get_to(v.range);
}

void to_json(Json& j, DiagnosticSeverity v) { j = static_cast<int>(v); }

void from_json(const Json& j, DiagnosticSeverity& v) {
  const int n = j.get<int>();
  // The range is checked on the int, before the cast: the enum is stored in a uint8_t, so 257
  // would otherwise wrap to 1 and pass as Error.
  if (n < 1 || n > 4) bad_value(j, "diagnostic severity out of range");
  v = static_cast<DiagnosticSeverity>(n);
}

void to_json(Json& j, DiagnosticTag v) { j = static_cast<int>(v); }

void from_json(const Json& j, DiagnosticTag& v) {
  const int n = j.get<int>();
  if (n < 1 || n > 2) bad_value(j, "diagnostic tag out of range");
  v = static_cast<DiagnosticTag>(n);
}

void to_json(Json& j, const DiagnosticRelatedInformation& v) {
  j = Json{{"location", v.location}, {"message", v.message}};
}

void from_json(const Json& j, DiagnosticRelatedInformation& v) {
  j.at("location").get_to(v.location);
  j.at("message").get_to(v.message);
}

void to_json(Json& j, const Diagnostic& v) {
  // Members keep the order of these assignments, which is the order the append_json overload for
  // Diagnostic writes by hand; a new member has to be added to both at the same place.
  j = Json::object();
  j["range"] = v.range;
  put_optional(j, "severity", v.severity);
  put_optional(j, "code", v.code);
  put_optional(j, "source", v.source);
  j["message"] = v.message;
  put_optional(j, "relatedInformation", v.related_information);
  put_optional(j, "tags", v.tags);
  // Client data can be nested to any depth, so it is copied with copy_json and not through
  // put_optional, whose assignment would use the library's recursive copy.
  if (v.data) j["data"] = copy_json(*v.data);
}

void from_json(const Json& j, Diagnostic& v) {
  // Starting from an empty record keeps optional members of an earlier use of v from surviving
  // when j lacks them.
  v = Diagnostic{};
  j.at("range").get_to(v.range);
  j.at("message").get_to(v.message);
  // A null counts as absent for this and the next optional members; a present value of the wrong
  // type throws.
  if (auto it = j.find("severity"); it != j.end() && !it->is_null()) v.severity = it->get<DiagnosticSeverity>();
  // A code read as 12 is therefore written back as the string "12". A fraction or a boolean is
  // neither an integer nor a string and throws.
  if (auto it = j.find("code"); it != j.end() && !it->is_null()) {
    // The protocol allows integer codes; they are kept as their decimal text.
    v.code = it->is_number_integer() ? std::to_string(it->get<std::int64_t>()) : it->get<std::string>();
  }
  if (auto it = j.find("source"); it != j.end() && !it->is_null()) v.source = it->get<std::string>();
  if (auto it = j.find("relatedInformation"); it != j.end() && !it->is_null())
    v.related_information = it->get<std::vector<DiagnosticRelatedInformation>>();
  if (auto it = j.find("tags"); it != j.end() && !it->is_null()) v.tags = it->get<std::vector<DiagnosticTag>>();
  // Unlike the members above, an explicit null is kept as a JSON null, so it is written back and
  // not dropped.
  if (auto it = j.find("data"); it != j.end()) v.data = copy_json(*it);
}

void to_json(Json& j, MessageType v) { j = static_cast<int>(v); }

void to_json(Json& j, const PublishDiagnosticsParams& v) {
  j = Json::object();
  j["uri"] = v.uri;
  j["diagnostics"] = v.diagnostics;
  put_optional(j, "version", v.version);
}

void from_json(const Json& j, TextDocumentIdentifier& v) { j.at("uri").get_to(v.uri); }

void from_json(const Json& j, TextDocumentPositionParams& v) {
  j.at("textDocument").get_to(v.text_document);
  j.at("position").get_to(v.position);
}

void from_json(const Json& j, ExecuteCommandParams& v) {
  v = ExecuteCommandParams{};
  j.at("command").get_to(v.command);
  // The arguments are kept as they came, without a check of their type; that is left to whoever
  // handles the command.
  if (auto it = j.find("arguments"); it != j.end()) v.arguments = copy_json(*it);
}

void append_json(std::string& out, const Position& v) {
  out += "{\"line\":";
  append_json_number(out, v.line);
  out += ",\"character\":";
  append_json_number(out, v.character);
  out += '}';
}

void append_json(std::string& out, const Range& v) {
  out += "{\"start\":";
  append_json(out, v.start);
  out += ",\"end\":";
  append_json(out, v.end);
  out += '}';
}

namespace {

// Writes the nested location in place, as this is the one writer here that needs it as text.
void append_json(std::string& out, const DiagnosticRelatedInformation& v) {
  out += "{\"location\":{\"uri\":";
  append_json_string(out, v.location.uri);
  out += ",\"range\":";
  append_json(out, v.location.range);
  out += "},\"message\":";
  append_json_string(out, v.message);
  out += '}';
}

}  // namespace

// Range comes first and is always present, so every later member can start with its own comma
// without tracking whether something precedes it.
void append_json(std::string& out, const Diagnostic& v) {
  out += "{\"range\":";
  append_json(out, v.range);
  if (v.severity) {
    out += ",\"severity\":";
    append_json_number(out, static_cast<int>(*v.severity));
  }
  if (v.code) {
    out += ",\"code\":";
    append_json_string(out, *v.code);
  }
  if (v.source) {
    out += ",\"source\":";
    append_json_string(out, *v.source);
  }
  out += ",\"message\":";
  append_json_string(out, v.message);
  // A list that is present but empty is written as [], as to_json does; only an absent one is left
  // out.
  if (v.related_information) {
    out += ",\"relatedInformation\":[";
    for (std::size_t i = 0; i < v.related_information->size(); ++i) {
      if (i > 0) out += ',';
      append_json(out, (*v.related_information)[i]);
    }
    out += ']';
  }
  if (v.tags) {
    out += ",\"tags\":[";
    for (std::size_t i = 0; i < v.tags->size(); ++i) {
      if (i > 0) out += ',';
      append_json_number(out, static_cast<int>((*v.tags)[i]));
    }
    out += ']';
  }
  if (v.data) {
    out += ",\"data\":";
    append_json_value(out, *v.data);
  }
  out += '}';
}

bool write_publish_diagnostics_json(std::string_view uri, std::span<const Diagnostic> diagnostics,
                                    std::optional<std::int32_t> version, const JsonPieceSink& sink) {
  std::string out;
  out += "{\"uri\":";
  append_json_string(out, uri);
  out += ",\"diagnostics\":[";
  for (std::size_t i = 0; i < diagnostics.size(); ++i) {
    if (i > 0) out += ',';
    append_json(out, diagnostics[i]);
    // The size is tested between diagnostics, so a record is never split, and a piece can pass the
    // limit by part of its last record. The comma before the next record then opens the next
    // piece.
    if (out.size() >= kJsonPieceBytes) {
      // The sink sees a view of this buffer, which is cleared and reused right after, so it must
      // use or copy the text before it returns.
      if (!sink(out)) return false;
      out.clear();
    }
  }
  out += ']';
  if (version) {
    out += ",\"version\":";
    append_json_number(out, *version);
  }
  out += '}';
  // The closing text is still unsent, so the sink is called at least once even for an empty list,
  // and its answer to this last piece decides the result.
  return sink(out);
}

std::string publish_diagnostics_json(std::string_view uri, std::span<const Diagnostic> diagnostics,
                                     std::optional<std::int32_t> version) {
  std::string out;
  // Most records are a short message and a range.
  out.reserve(64 + uri.size() + diagnostics.size() * 224);
  // This sink never stops the writer, so the returned flag tells nothing and is dropped.
  write_publish_diagnostics_json(uri, diagnostics, version, [&out](std::string_view piece) {
    out.append(piece);
    return true;
  });
  return out;
}

void to_json(Json& j, const Registration& v) {
  j = Json::object();
  j["id"] = v.id;
  j["method"] = v.method;
  put_optional(j, "registerOptions", v.register_options);
}

}  // namespace qmk
