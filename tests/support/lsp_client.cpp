/*
 * Starts the server with its three standard streams on pipes and exchanges framed JSON messages
 * with it. Sending writes straight to the input pipe; receiving goes through buffer_, which
 * read_more fills and take_frame empties, while next_message and response loop over them until a
 * deadline. A separate thread collects the error output under err_mutex_. Shutdown depends on
 * order: input closed, process reaped, then the reader joined. The remaining functions prepare
 * files and a launcher for running the server without root rights.
 */
#include "support/lsp_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <stdexcept>

#include "support/paths.h"

extern char** environ;

namespace qmk::test {

namespace {

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // the server closed its input; the test sees the effect
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

}  // namespace

LspProcess::LspProcess(std::vector<std::string> args, std::filesystem::path working_dir,
                       std::vector<std::string> launcher) {
  ::signal(SIGPIPE, SIG_IGN);
  int in[2], out[2], err[2];
  // Close-on-exec keeps the parent's ends out of the child, while the dup2 copies lose the flag
  // and survive. A child holding the write end of its own input would never see that input end.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  if (!working_dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, working_dir.c_str());

  std::string binary = server_binary().string();
  // The pointers refer into launcher, binary and args, which outlive the spawn call. The first
  // entry is run as a path, without a PATH search.
  std::vector<char*> argv;
  for (auto& a : launcher) argv.push_back(a.data());
  argv.push_back(binary.data());
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  // The parent then drops its copies of the child's ends; while it held the write ends, reading
  // the output would not reach end of file after the server exits.
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  if (rc != 0) throw std::runtime_error("cannot start " + binary);
  in_fd_ = in[1];
  out_fd_ = out[0];
  // Error output is drained all the time, since a full pipe would block the server in its write.
  err_reader_ = std::thread([this, fd = err[0]] {
    char chunk[4096];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      std::lock_guard lock(err_mutex_);
      err_text_.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
  });
}

// Ending the input gives the server five seconds to leave by itself before it is killed. The
// reader thread is joined last because it runs until the error pipe ends.
LspProcess::~LspProcess() {
  close_input();
  if (!status_ && pid_ > 0) {
    if (!wait_exit(5s)) {
      ::kill(pid_, SIGKILL);
      int st = 0;
      ::waitpid(pid_, &st, 0);
    }
  }
  if (out_fd_ >= 0) ::close(out_fd_);
  if (err_reader_.joinable()) err_reader_.join();
}

void LspProcess::send_raw(std::string_view bytes) {
  if (in_fd_ >= 0) write_all(in_fd_, bytes);
}

void LspProcess::send(const nlohmann::json& message) {
  const std::string body = message.dump();
  send_raw("Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

int LspProcess::request(std::string_view method, const nlohmann::json& params) {
  const int id = next_id_++;
  nlohmann::json m = {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}};
  if (!params.is_null()) m["params"] = params;
  send(m);
  return id;
}

void LspProcess::notify(std::string_view method, const nlohmann::json& params) {
  nlohmann::json m = {{"jsonrpc", "2.0"}, {"method", method}};
  if (!params.is_null()) m["params"] = params;
  send(m);
}

void LspProcess::close_input() {
  if (in_fd_ >= 0) {
    ::close(in_fd_);
    // Marks the input closed, so a later send does nothing and the destructor's call does not
    // close the descriptor twice.
    in_fd_ = -1;
  }
}

// Does at most one successful read, appending to buffer_; false means time up, a poll error or end
// of output.
bool LspProcess::read_more(std::chrono::steady_clock::time_point deadline) {
  if (out_closed_) return false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{out_fd_, POLLIN, 0};
    const int r = ::poll(&p, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    char chunk[65536];
    const ssize_t n = ::read(out_fd_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      out_closed_ = true;
      return false;
    }
    buffer_.append(chunk, static_cast<std::size_t>(n));
    return true;
  }
}

std::optional<nlohmann::json> LspProcess::take_frame() {
  const auto header_end = buffer_.find("\r\n\r\n");
  if (header_end == std::string::npos) return std::nullopt;
  const std::string header = buffer_.substr(0, header_end);
  const auto at = header.find("Content-Length: ");
  if (at == std::string::npos) throw std::runtime_error("server wrote a frame without Content-Length: " + header);
  const std::size_t length = std::stoul(header.substr(at + 16));
  // For "Content-Length: 2" the separator is at 17, so 17 + 4 + 2 = 23 bytes must be present;
  // until then the buffer stays untouched.
  if (buffer_.size() < header_end + 4 + length) return std::nullopt;
  const std::string body = buffer_.substr(header_end + 4, length);
  buffer_.erase(0, header_end + 4 + length);
  // Throws when the server wrote invalid JSON (invalid UTF-8 included).
  return nlohmann::json::parse(body);
}

std::optional<nlohmann::json> LspProcess::next_message(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (auto m = take_frame()) return m;
    if (!read_more(deadline)) return take_frame();
  }
}

std::optional<nlohmann::json> LspProcess::response(const nlohmann::json& id, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    auto m = next_message(left);
    if (!m) return std::nullopt;
    // The server's own requests can carry the same id number, so a message with a method is not
    // taken as the answer.
    if (!m->contains("method") && m->contains("id") && (*m)["id"] == id) return m;
    // Kept messages are not searched again: awaiting the answer to request 2 first can move the
    // answer to 1 here, and a later wait for 1 then misses it.
    seen_.push_back(std::move(*m));
  }
}

std::optional<nlohmann::json> LspProcess::initialize(const nlohmann::json& options, const nlohmann::json& root_uri,
                                                     const nlohmann::json& capabilities) {
  nlohmann::json params = {{"processId", nullptr}, {"rootUri", root_uri}, {"capabilities", capabilities}};
  if (!options.is_null()) params["initializationOptions"] = options;
  return response(request("initialize", params));
}

std::optional<int> LspProcess::wait_exit(std::chrono::milliseconds limit) {
  // A process can be reaped only once, so the stored status serves later calls.
  if (status_) return status_;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int st = 0;
    const pid_t r = ::waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
      // Death by a signal is reported as 128 plus the signal number, as shells do: SIGKILL (9)
      // gives 137.
      status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
      return status_;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(5ms);
  }
}

std::string LspProcess::stderr_text() {
  std::lock_guard lock(err_mutex_);
  return err_text_;
}

void write_file(const std::filesystem::path& file, std::string_view text) {
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream closes at the end of this statement, so the text is flushed before
  // returning.
  std::ofstream(file, std::ios::binary) << text;
}

namespace {

// Makes everything below `root` readable for other users.
void open_to_others(const std::filesystem::path& root) {
  namespace fs = std::filesystem;
  constexpr fs::perms folder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec;
  constexpr fs::perms file = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read;
  fs::permissions(root, folder);
  // Links are skipped because fs::permissions follows them and would change their targets, which
  // may lie outside the tree.
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root))
    if (!entry.is_symlink()) fs::permissions(entry.path(), entry.is_directory() ? folder : file);
}

}  // namespace

std::optional<std::vector<std::string>> ordinary_user_launcher(const std::filesystem::path& tree,
                                                               std::string& why_not) {
  if (::geteuid() != 0) return std::vector<std::string>{};
  if (!std::filesystem::exists("/usr/bin/setpriv")) {
    why_not = "running as root without setpriv to start the server as another user";
    return std::nullopt;
  }
  open_to_others(tree);
  // Clearing the groups drops root's supplementary ones; "--" ends setpriv's own options, so the
  // server path and its arguments can follow.
  return std::vector<std::string>{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
}

}  // namespace qmk::test
