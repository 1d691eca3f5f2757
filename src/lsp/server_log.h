#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace qmk {

// The protocol layer's own log (bad frames, dropped messages). It goes to
// standard error, never to the client.
enum class ServerLogLevel : std::uint8_t { Error, Warn, Info, Debug };

using ServerLogSink = std::function<void(ServerLogLevel, std::string_view)>;

// Replaces where lines go; an empty sink restores standard error.
void set_server_log_sink(ServerLogSink sink);

void server_log(ServerLogLevel level, std::string_view message);

}  // namespace qmk
