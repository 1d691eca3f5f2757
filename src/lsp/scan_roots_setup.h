#pragma once

#include <string_view>

#include "lsp/client.h"
#include "lsp/config.h"
#include "scanner/scan_messages.h"
#include "scanner/scan_roots_builder.h"

namespace qmk {

class Backend;

// Scan lines sent to the editor as they are, whatever the log level.
class ClientScanMessages final : public ScanMessageSink {
 public:
  explicit ClientScanMessages(Client client) : client_(std::move(client)) {}
  void log(MessageType type, std::string_view text) override { client_.log_message(type, text); }
  void show(MessageType type, std::string_view text) override { client_.show_message(type, text); }

 private:
  Client client_;
};

// The settings root building reads, with the launcher's registry folder.
ScanRootSettings scan_root_settings(const Config& config);

// Builds the roots from the backend's settings, messages going to its client.
ScanRootList build_scan_roots(Backend& backend);

// Stores the roots as the backend's `scan_roots` snapshot and as the
// process-wide list the per-file update orders layers by.
void publish_scan_roots(Backend& backend, const ScanRootList& roots);

}  // namespace qmk
