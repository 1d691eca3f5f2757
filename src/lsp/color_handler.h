#pragma once

#include <string_view>
#include <vector>

#include "features/colors/color_presentation.h"
#include "features/colors/document_colors.h"
#include "lsp/jsonrpc.h"
#include "protocol/json.h"
#include "protocol/protocol_types.h"

namespace qmk {

class Backend;
struct SentState;

// The colours written in an open document; empty when it is not open.
std::vector<ColorInformation> compute_document_colors(Backend& backend, std::string_view uri);
// The same on the documents' texts as a request's state holds them.
std::vector<ColorInformation> compute_document_colors(Backend& backend, const SentState& sent, std::string_view uri);

// The two ways to write a picked colour; the interface modifiers apply when
// the document's text holds "color_ui".
std::vector<ColorPresentation> compute_color_presentations(Backend& backend, std::string_view uri,
                                                           const RgbaColor& color, const Range& range);
std::vector<ColorPresentation> compute_color_presentations(Backend& backend, const SentState& sent,
                                                           std::string_view uri, const RgbaColor& color,
                                                           const Range& range);

// textDocument/documentColor and textDocument/colorPresentation; a range with
// a negative number or its end before its start is an invalid-params error.
Json document_color(Backend& backend, const Json& params);
HandlerResult color_presentation(Backend& backend, const Json& params);
Json document_color(Backend& backend, const SentState& sent, const Json& params);
HandlerResult color_presentation(Backend& backend, const SentState& sent, const Json& params);

}  // namespace qmk
