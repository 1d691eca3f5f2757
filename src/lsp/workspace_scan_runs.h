#pragma once

#include <stop_token>

namespace qmk {

class Backend;

// The workspace diagnostic scan as settings ask for it. Each start cancels
// the scan started before it; a scan never runs on a request worker.

// Runs a scan of the handshake's workspace root on the calling thread (a
// blocking-pool thread). A later start or stop cancels it, and so does
// `stop`. Without a workspace root nothing is walked: one line says why.
void run_latest_workspace_scan(Backend& backend, std::stop_token stop);

// run_latest_workspace_scan on the blocking pool; returns at once.
void start_workspace_scan(Backend& backend);

// Cancels the running scan; once it has ended, every list the scans
// published is cleared (on the blocking pool; returns at once). A scan
// started after this call keeps its lists.
void stop_workspace_scan(Backend& backend);

}  // namespace qmk
