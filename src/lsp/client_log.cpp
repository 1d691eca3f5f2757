/*
 * Sends one log line to the editor through the backend's client, reading the level limit anew on
 * every call, so a changed setting counts from the next message.
 */
#include "lsp/client_log.h"

#include <string>

#include "lsp/backend.h"

namespace qmk {

void log_at_level(const Backend& backend, LogLevel level, std::string_view message) {
  const LogLevel configured = effective_log_level(backend.config->log_level.load(std::memory_order_relaxed));
  // Larger values are the more verbose levels; they are dropped before any text is built.
  if (level > configured) return;
  std::string text = "[";
  text += log_level_name(level);
  text += "] ";
  text += message;
  backend.client.log_message(MessageType::Info, text);
}

}  // namespace qmk
