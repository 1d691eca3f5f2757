#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/json.h"
#include "utils/text_position.h"

namespace qmk {

struct Location {
  std::string uri;
  Range range;
  friend bool operator==(const Location&, const Location&) = default;
};

enum class DiagnosticSeverity : std::uint8_t { Error = 1, Warning = 2, Information = 3, Hint = 4 };

enum class DiagnosticTag : std::uint8_t { Unnecessary = 1, Deprecated = 2 };

struct DiagnosticRelatedInformation {
  Location location;
  std::string message;
  friend bool operator==(const DiagnosticRelatedInformation&, const DiagnosticRelatedInformation&) = default;
};

// Absent optional members are left out of the JSON form; members are written
// in the order declared here.
struct Diagnostic {
  Range range;
  std::optional<DiagnosticSeverity> severity;
  std::optional<std::string> code;
  std::optional<std::string> source;
  std::string message;
  std::optional<std::vector<DiagnosticRelatedInformation>> related_information;
  std::optional<std::vector<DiagnosticTag>> tags;
  std::optional<Json> data;
  friend bool operator==(const Diagnostic&, const Diagnostic&) = default;
};

enum class MessageType : std::uint8_t { Error = 1, Warning = 2, Info = 3, Log = 4 };

struct PublishDiagnosticsParams {
  std::string uri;
  std::vector<Diagnostic> diagnostics;
  std::optional<std::int32_t> version;
};

struct TextDocumentIdentifier {
  std::string uri;
};

struct TextDocumentPositionParams {
  TextDocumentIdentifier text_document;
  Position position;
};

struct ExecuteCommandParams {
  std::string command;
  std::optional<Json> arguments;
};

struct Registration {
  std::string id;
  std::string method;
  std::optional<Json> register_options;
};

// Writers. Readers throw Json::exception on a missing member or a wrong type;
// the router turns that into an "invalid params" answer.
void to_json(Json& j, const Position& v);
void from_json(const Json& j, Position& v);
void to_json(Json& j, const Range& v);
void from_json(const Json& j, Range& v);
void to_json(Json& j, const Location& v);
void from_json(const Json& j, Location& v);
void to_json(Json& j, DiagnosticSeverity v);
void from_json(const Json& j, DiagnosticSeverity& v);
void to_json(Json& j, DiagnosticTag v);
void from_json(const Json& j, DiagnosticTag& v);
void to_json(Json& j, const DiagnosticRelatedInformation& v);
void from_json(const Json& j, DiagnosticRelatedInformation& v);
void to_json(Json& j, const Diagnostic& v);
void from_json(const Json& j, Diagnostic& v);
void to_json(Json& j, MessageType v);
void to_json(Json& j, const PublishDiagnosticsParams& v);
void from_json(const Json& j, TextDocumentIdentifier& v);
void from_json(const Json& j, TextDocumentPositionParams& v);
void from_json(const Json& j, ExecuteCommandParams& v);
void to_json(Json& j, const Registration& v);

// The same JSON text as dump_json of the record, written straight into `out`
// without building a JSON tree; used for large diagnostic lists.
void append_json(std::string& out, const Position& v);
void append_json(std::string& out, const Range& v);
void append_json(std::string& out, const Diagnostic& v);
// The parameters of textDocument/publishDiagnostics as JSON text.
std::string publish_diagnostics_json(std::string_view uri, std::span<const Diagnostic> diagnostics,
                                     std::optional<std::int32_t> version = std::nullopt);

// Takes consecutive pieces of a JSON text; false stops the writer.
using JsonPieceSink = std::function<bool(std::string_view piece)>;
// The same text as publish_diagnostics_json, handed to `sink` in pieces of
// about kJsonPieceBytes, so a long list is never written out whole. False
// when the sink stopped it.
inline constexpr std::size_t kJsonPieceBytes = 64 * 1024;
bool write_publish_diagnostics_json(std::string_view uri, std::span<const Diagnostic> diagnostics,
                                    std::optional<std::int32_t> version, const JsonPieceSink& sink);

}  // namespace qmk
