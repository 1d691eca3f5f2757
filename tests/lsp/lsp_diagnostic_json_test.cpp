// The direct JSON text of diagnostics must be exactly what the JSON tree
// would dump, so clients cannot tell the two writers apart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsp/client.h"
#include "lsp/transport.h"
#include "protocol/json.h"
#include "protocol/json_writer.h"
#include "lsp/jsonrpc.h"
#include "protocol/protocol_types.h"

namespace qmk {
namespace {

// A base record with severity, code and source set, and related information, tags and data left
// unset. Tests change one field of it at a time, so a mismatch points to that field.
Diagnostic with_message(std::string message) {
  Diagnostic d;
  d.range = Range{{3, 1}, {3, 9}};
  d.severity = DiagnosticSeverity::Information;
  d.code = "styling_trailing";
  d.source = "Quillmark";
  d.message = std::move(message);
  return d;
}

Diagnostic full_record() {
  Diagnostic d = with_message("Inconsistent indentation. Expected 2 tab(s).");
  // The largest 32-bit values would show up as negative or cut off if a writer used a narrower or
  // signed type. The start lies after the end, which is fine here because the record is only
  // written and read back, not applied to a text.
  d.range = Range{{4294967295u, 0}, {0, 4294967295u}};
  d.severity = DiagnosticSeverity::Hint;
  d.related_information = std::vector<DiagnosticRelatedInformation>{
      {Location{"file:///mod/common/a%20b.txt", Range{{1, 2}, {1, 5}}}, "first \"here\""},
      {Location{"file:///mod/events/x.txt", Range{{0, 0}, {0, 0}}}, ""}};
  d.tags = std::vector<DiagnosticTag>{DiagnosticTag::Unnecessary, DiagnosticTag::Deprecated};
  d.data = Json{{"expected_tabs", 2}, {"fix", "a\tb"}};
  return d;
}

struct TextCase {
  const char* name;
  std::string text;
};

// Texts that need escaping or mending, in messages, codes, sources and URIs.
const std::vector<TextCase>& texts() {
  // The rows from the lone continuation byte on are not valid UTF-8, so both writers must mend
  // them in the same way. The row with other control characters gives its length, 24, because a
  // plain literal would end at the nul after three characters.
  static const std::vector<TextCase> cases = {
      {"plain", "Trailing whitespace detected."},
      {"empty", ""},
      {"quotes and backslashes", R"(path "a\b" and \\)"},
      {"line breaks and tabs", "one\ntwo\r\nthree\tfour"},
      {"other control characters", std::string("nul\0 bell\x07 esc\x1b us\x1f del\x7f", 24)},
      {"backspace and form feed", "\b\f"},
      {"two- and three-byte characters", "Gůrnoślůnzokůw \xE2\x80\x94 \xC3\xA9"},
      {"four-byte character", "flag \xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"},
      {"lone continuation byte", "a\x80z"},
      {"truncated sequence then ASCII", "a\xE2\x82z"},
      {"truncated sequence at the end", "end \xF0\x9F\x98"},
      {"overlong encoding", "\xC0\xAF"},
      {"encoded surrogate", "\xED\xA0\x80"},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80"},
      {"Latin-1 bytes", "caf\xE9 na\xEFve"},
  };
  return cases;
}

// The reference the direct writer is measured against: the same fields put in a JSON tree and
// dumped. It has no version, so it matches only calls that pass none.
std::string tree_dump(std::string_view uri, const std::vector<Diagnostic>& diagnostics) {
  Json params = Json::object();
  params["uri"] = uri;
  params["diagnostics"] = diagnostics;
  return dump_json(params);
}

TEST(LspDiagnosticJson, StringsMatchTheTreeWriter) {
  for (const auto& c : texts()) {
    SCOPED_TRACE(c.name);
    std::string direct;
    append_json_string(direct, c.text);
    EXPECT_EQ(direct, dump_json(Json(c.text)));
    // With exceptions off, bad JSON gives a discarded value that the next line can report. The
    // parsed text is not compared with the input, since bytes that are not valid UTF-8 cannot come
    // back unchanged.
    const Json back = Json::parse(direct, nullptr, false);
    ASSERT_FALSE(back.is_discarded());
  }
}

TEST(LspDiagnosticJson, ParamsMatchTheTreeWriterInEveryField) {
  for (const auto& c : texts()) {
    SCOPED_TRACE(c.name);
    Diagnostic in_message = with_message(c.text);
    Diagnostic in_code = with_message("m");
    in_code.code = c.text;
    Diagnostic in_source = with_message("m");
    in_source.source = c.text;
    // The full record takes the text in two nested places, the message of one related entry and
    // the URI of the other, which the flat records do not reach.
    Diagnostic in_related = full_record();
    (*in_related.related_information)[0].message = c.text;
    (*in_related.related_information)[1].location.uri = c.text;
    Diagnostic in_data = with_message("m");
    in_data.data = Json(c.text);
    const std::vector<Diagnostic> list = {in_message, in_code, in_source, in_related, in_data};
    // The text goes into the document URI too, so the field outside the list is also tested for
    // escaping and mending.
    const std::string uri = "file:///mod/events/" + c.text + ".txt";
    EXPECT_EQ(publish_diagnostics_json(uri, list), tree_dump(uri, list));
  }
}

TEST(LspDiagnosticJson, RecordsOfEveryShapeRoundTrip) {
  Diagnostic bare;
  bare.message = "no severity, code or source";
  Diagnostic map_finding = with_message("Unknown province ID: 4");
  map_finding.code.reset();
  map_finding.source.reset();
  map_finding.severity = DiagnosticSeverity::Warning;
  Diagnostic string_data = with_message("Unknown unit type");
  string_data.code = "QMK3007";
  string_data.data = Json("Infantry");
  Diagnostic null_data = with_message("data present but null");
  // Data that is present but null must still equal the original after the round trip.
  null_data.data = Json(nullptr);
  Diagnostic empty_lists = with_message("empty lists are written");
  // An emplaced empty list is not equal to an unset one, so it has to be written as an empty array
  // for the comparison after parsing to hold.
  empty_lists.related_information.emplace();
  empty_lists.tags.emplace();

  const std::vector<std::vector<Diagnostic>> lists = {
      {}, {bare}, {full_record()}, {map_finding, string_data, null_data, empty_lists, bare, full_record()}};
  for (const auto& list : lists) {
    SCOPED_TRACE(list.size());
    const std::string text = publish_diagnostics_json("file:///mod/a.txt", list);
    EXPECT_EQ(text, tree_dump("file:///mod/a.txt", list));
    const Json back = Json::parse(text);
    EXPECT_EQ(back["uri"], "file:///mod/a.txt");
    EXPECT_EQ(back["diagnostics"].get<std::vector<Diagnostic>>(), list);
    // Without a version the key is left out altogether, not written as null.
    EXPECT_FALSE(back.contains("version"));
  }
}

TEST(LspDiagnosticJson, VersionIsWrittenLast) {
  const std::vector<Diagnostic> list = {with_message("m")};
  // A negative version checks that the number is written as signed.
  PublishDiagnosticsParams params{"file:///mod/a.txt", list, -7};
  EXPECT_EQ(publish_diagnostics_json(params.uri, params.diagnostics, params.version), dump_json(Json(params)));
}

TEST(LspDiagnosticJson, NotificationEnvelopeMatchesTheTreeWriter) {
  const std::vector<Diagnostic> list = {full_record(), with_message("a\x80 \"b\"")};
  // The second method name has quotes and a line break, so the envelope must escape the method as
  // well as carry the ready-made parameters unchanged.
  for (std::string_view method : {"textDocument/publishDiagnostics", "odd \"method\"\n"}) {
    SCOPED_TRACE(method);
    Json params = Json::object();
    params["uri"] = "file:///mod/a.txt";
    params["diagnostics"] = list;
    EXPECT_EQ(encode_notification_text(method, publish_diagnostics_json("file:///mod/a.txt", list)),
              encode_notification(method, params));
  }
}

// A list long enough to take many pieces, with records of every shape.
std::vector<Diagnostic> long_list() {
  std::vector<Diagnostic> list;
  for (int i = 0; i < 3000; ++i) {
    // Every hundredth record is a full one, 30 in all, so piece boundaries can fall among records
    // of different sizes.
    Diagnostic d = i % 100 == 0 ? full_record() : with_message("Trailing whitespace detected. \xE2\x80\x94 " + std::to_string(i));
    // The line number makes each record distinct, so a lost, repeated or swapped piece changes the
    // joined text.
    d.range.start.line = static_cast<std::uint32_t>(i);
    list.push_back(std::move(d));
  }
  return list;
}

TEST(LspDiagnosticJson, PiecesJoinToTheWholeText) {
  const auto list = long_list();
  for (const std::optional<std::int32_t> version : {std::optional<std::int32_t>(), std::optional<std::int32_t>(3)}) {
    SCOPED_TRACE(version ? "with a version" : "without a version");
    std::vector<std::string> pieces;
    EXPECT_TRUE(write_publish_diagnostics_json("file:///mod/a.txt", list, version, [&](std::string_view piece) {
      // The piece is copied because a view need not stay valid once the callback returns.
      pieces.emplace_back(piece);
      return true;
    }));
    ASSERT_GT(pieces.size(), 3u) << "a long list goes out in several pieces";
    std::string joined;
    for (const auto& piece : pieces) {
      // The piece size is a target, not a hard limit: a piece may run past it, but must stay under
      // twice that size.
      EXPECT_LT(piece.size(), 2 * kJsonPieceBytes);
      joined += piece;
    }
    EXPECT_EQ(joined, publish_diagnostics_json("file:///mod/a.txt", list, version));
  }
}

// The long list would otherwise take several pieces, so a single call shows that writing ends at
// the first refusal. The false result passes that refusal on to the caller.
TEST(LspDiagnosticJson, PiecesStopWhenTheSinkSaysSo) {
  int calls = 0;
  EXPECT_FALSE(write_publish_diagnostics_json("file:///mod/a.txt", long_list(), std::nullopt, [&](std::string_view) {
    ++calls;
    return false;
  }));
  EXPECT_EQ(calls, 1);
}

// The client measures the parameters, then writes them as one frame in pieces.
TEST(LspDiagnosticJson, PublishedFrameMatchesTheTreeWriter) {
  // Counting the writes is what tells output in pieces apart from one large write, since the
  // collected bytes would be the same.
  class Sink final : public ByteSink {
   public:
    bool write(std::string_view bytes) override {
      out.append(bytes);
      ++writes;
      return true;
    }
    std::string out;
    int writes = 0;
  } sink;
  FrameWriter writer(sink);
  auto channel = std::make_shared<ClientChannel>(writer);
  channel->mark_initialized();
  const auto list = long_list();
  Client(channel).publish_diagnostics("file:///mod/a.txt", list);

  Json params = Json::object();
  params["uri"] = "file:///mod/a.txt";
  params["diagnostics"] = list;
  const std::string body = encode_notification("textDocument/publishDiagnostics", params);
  // The length goes out before the body, so it must be the exact byte count after escaping and
  // mending. A difference of one byte would make a client misread where the next frame starts.
  EXPECT_EQ(sink.out, "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  EXPECT_GT(sink.writes, 3) << "written in pieces, not as one text";
}

}  // namespace
}  // namespace qmk
