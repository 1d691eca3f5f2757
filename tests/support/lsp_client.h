#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace qmk::test {

using std::chrono_literals::operator""ms;
using std::chrono_literals::operator""s;

// The server executable run as an editor runs it: frames in on its standard
// input, frames out of its standard output. Every wait has a time limit so a
// hanging server fails the test instead of blocking it.
class LspProcess {
 public:
  // `launcher`, when given, is a program with its arguments that runs the
  // server (the executable and `args` follow them), e.g. to drop rights.
  explicit LspProcess(std::vector<std::string> args = {}, std::filesystem::path working_dir = {},
                      std::vector<std::string> launcher = {});
  ~LspProcess();
  LspProcess(const LspProcess&) = delete;
  LspProcess& operator=(const LspProcess&) = delete;

  // Bytes as they are, without framing.
  void send_raw(std::string_view bytes);
  // One message framed with Content-Length.
  void send(const nlohmann::json& message);
  // Sends a request; returns its id.
  int request(std::string_view method, const nlohmann::json& params = nullptr);
  void notify(std::string_view method, const nlohmann::json& params = nullptr);
  void close_input();

  // The next message from the server, or nothing at the time limit / end of output.
  std::optional<nlohmann::json> next_message(std::chrono::milliseconds limit = 10s);
  // The answer with this id; messages before it are kept in `seen()`.
  std::optional<nlohmann::json> response(const nlohmann::json& id, std::chrono::milliseconds limit = 10s);
  // Sends initialize (with `root_uri` as its rootUri and the client's
  // `capabilities`) and returns the whole answer.
  std::optional<nlohmann::json> initialize(const nlohmann::json& options = nullptr,
                                           const nlohmann::json& root_uri = nullptr,
                                           const nlohmann::json& capabilities = nlohmann::json::object());

  // Messages passed over while waiting for an answer.
  const std::vector<nlohmann::json>& seen() const { return seen_; }

  // The exit status once the process ends within the limit.
  std::optional<int> wait_exit(std::chrono::milliseconds limit = 10s);
  std::string stderr_text();
  pid_t pid() const { return pid_; }

 private:
  bool read_more(std::chrono::steady_clock::time_point deadline);
  std::optional<nlohmann::json> take_frame();

  pid_t pid_ = -1;
  int in_fd_ = -1;
  int out_fd_ = -1;
  int next_id_ = 1;
  std::string buffer_;
  bool out_closed_ = false;
  std::optional<int> status_;
  std::vector<nlohmann::json> seen_;
  std::thread err_reader_;
  std::mutex err_mutex_;
  std::string err_text_;
};

// Client capabilities that take the server's file-watcher registration.
inline nlohmann::json watching_client() {
  return {{"workspace", {{"didChangeWatchedFiles", {{"dynamicRegistration", true}}}}}};
}

// Sends `initialized` and reads up to the colour-code notification, which the
// start-up sends once its scan and the index rebuilds after it are done; the
// messages before it are dropped.
inline bool initialized_and_scanned(LspProcess& server) {
  server.notify("initialized", nlohmann::json::object());
  while (auto message = server.next_message(std::chrono::seconds(60)))
    if (message->value("method", "") == "hoi4/colorCodes") return true;
  return false;
}

// The URI of a path, links resolved as far as the path exists.
inline std::string file_uri(const std::filesystem::path& path) {
  return "file://" + std::filesystem::weakly_canonical(path).generic_string();
}

// The whole answer to a request, or the text "no answer" at the time limit.
inline nlohmann::json ask(LspProcess& server, std::string_view method, const nlohmann::json& params) {
  const auto answer = server.response(server.request(method, params));
  return answer ? *answer : nlohmann::json("no answer");
}

// Writes `text` to `file`, making its folders on the way.
void write_file(const std::filesystem::path& file, std::string_view text);

// The launcher (see LspProcess) that runs the server as the ordinary user
// "nobody" when the tests run as root, whom no file mode stops, with
// everything below `tree` made readable for other users; empty when the
// tests run as an ordinary user already. None, with the reason in
// `why_not`, when there is no way (setpriv is missing).
std::optional<std::vector<std::string>> ordinary_user_launcher(const std::filesystem::path& tree,
                                                               std::string& why_not);

// Messages written at once, so the server reads them all before it has
// answered the first.
inline void send_at_once(LspProcess& server, const std::vector<nlohmann::json>& messages) {
  std::string bytes;
  for (const nlohmann::json& message : messages) {
    const std::string body = message.dump();
    bytes += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  }
  server.send_raw(bytes);
}

// Parameters of a request at a position of a document.
inline nlohmann::json position_params(const std::string& uri, int line, int character) {
  return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
}

}  // namespace qmk::test
