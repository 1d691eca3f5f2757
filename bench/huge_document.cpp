// Memory of the real executable holding big documents, read from the kernel's
// record of the server process (VmHWM: peak resident set, VmRSS: resident set).
//
//   huge_document            open, then change, a 50 MB script document; the
//                            peak of each step against the text's size
//   huge_document --game     open every text file of the reference game at
//                            once; resident set once every one is validated
//   huge_document --mb N     a document of N MB instead of 50
//   huge_document --one-line N
//                            a one-line document of N MB ("a={b=c}   "
//                            repeated): time to its diagnostics, then the
//                            time to the list of a short new text and how
//                            long the server keeps a core busy after it
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "support/bench_process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Clock = std::chrono::steady_clock;

// The bench's own binary is resolved through /proc, so the current directory plays no part. From
// /build/bench/huge_document the two parent steps give /build, and the server is taken as
// /build/quillmark.
fs::path server_path() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "quillmark"; }

// Nullopt means the file could not be opened; an empty file gives an empty string instead.
std::optional<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

// A script text of at least `bytes`: the game's event files one after another,
// or a made-up event file repeated when the game files are not there.
std::string huge_script(std::size_t bytes) {
  std::string text;
  // The loop at the end stops after the first piece that passes `bytes`, so the text overshoots by
  // up to one piece. The extra megabyte absorbs that without moving a huge buffer.
  text.reserve(bytes + (1 << 20));
  std::error_code ec;
  std::vector<fs::path> files;
  // With the error code a missing directory yields no entries instead of an exception, which leads
  // to the made-up events further down.
  for (const auto& e : fs::directory_iterator(fs::path(QMK_REFERENCE_DIR) / "game" / "events", ec))
    if (e.path().extension() == ".txt") files.push_back(e.path());
  // Directory order is unspecified; sorting gives the same text on each run over the same files.
  std::sort(files.begin(), files.end());
  std::vector<std::string> pieces;
  // The byte order mark is cut because the pieces are joined, and a mark belongs at the start of a
  // text, not in its middle.
  for (const auto& f : files)
    if (auto t = read_file(f)) pieces.push_back(t->starts_with("\xEF\xBB\xBF") ? t->substr(3) : std::move(*t));
  // This is reached as well when event files exist but none could be opened.
  if (pieces.empty()) {
    std::string event;
    for (int i = 0; i < 200; ++i) {
      const std::string n = std::to_string(i);
      event += "country_event = {\n\tid = bench." + n + "\n\ttitle = bench." + n + ".t\n\tis_triggered_only = yes\n" +
               "\toption = {\n\t\tname = bench." + n + ".a\n\t\tadd_political_power = 50\n\t\tadd_stability = 0.05\n" +
               "\t\tset_country_flag = bench_flag_" + n + "\n\t}\n}\n";
    }
    pieces.push_back("add_namespace = bench\n" + event);
  }
  // The pieces are taken in a cycle: with three of them the order is 0, 1, 2, 0 and so on. The
  // added newline keeps a file without a final line break from running into the next one, and
  // makes the text grow even if a piece is empty.
  for (std::size_t i = 0; text.size() < bytes; ++i) {
    text += pieces[i % pieces.size()];
    text += '\n';
  }
  return text;
}

struct Memory {
  double peak_mb = 0;
  double resident_mb = 0;
};

// Nullopt means the status file could not be opened, as when the process is gone. A figure whose
// line is absent stays 0.
std::optional<Memory> memory_of(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  if (!status) return std::nullopt;
  Memory m;
  for (std::string line; std::getline(status, line);) {
    // The kernel writes a line such as "VmHWM:   204800 kB". strtod skips the blanks after the
    // colon and stops at the unit, so this gives 204800 / 1024 = 200 MB.
    const auto kb = [&] { return std::strtod(line.c_str() + line.find(':') + 1, nullptr) / 1024.0; };
    if (line.starts_with("VmHWM:")) m.peak_mb = kb();
    if (line.starts_with("VmRSS:")) m.resident_mb = kb();
  }
  return m;
}

// Starts a new peak from the current resident set.
bool reset_peak(pid_t pid) {
  std::ofstream out("/proc/" + std::to_string(pid) + "/clear_refs");
  // Writing 5 to clear_refs asks Linux to set the peak back to the current resident set.
  out << "5";
  // The write has to reach the kernel here, or a refusal would show up only in the destructor,
  // after the result was returned.
  out.flush();
  return static_cast<bool>(out);
}

// The server on two pipes; a thread reads everything it writes and counts
// the diagnostics publications per document.
class Server {
 public:
  // With SIGPIPE ignored, writing to a server that has died returns an error instead of ending the
  // bench. The reader starts in the constructor's body, when the mutex and the condition variable
  // it uses already exist.
  Server(const std::string& binary, const fs::path& cwd) {
    ::signal(SIGPIPE, SIG_IGN);
    int from_child = -1;
    pid_ = qmk::bench::spawn_on_pipes(binary, cwd, in_, from_child);
    if (from_child >= 0) reader_ = std::thread([this, fd = from_child] { read_all(fd); });
  }
  // The order matters: the reader sits in a blocking read that ends when the server's side of the
  // pipe closes, so the process is killed and reaped before the join. Joining first could wait
  // forever.
  ~Server() {
    if (in_ >= 0) ::close(in_);
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (reader_.joinable()) reader_.join();
  }
  bool ok() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  void send(const json& message) {
    // Files may hold bytes that are not valid UTF-8. The default handler would throw on them; this
    // one puts the replacement character in their place.
    const std::string body = message.dump(-1, ' ', false, json::error_handler_t::replace);
    const std::string bytes = "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    // A pipe takes far less than a big document at once, so write may accept part of the bytes or
    // block until the server reads. The reader thread keeps draining the server's output
    // meanwhile, so the two sides do not block each other.
    for (std::size_t done = 0; done < bytes.size();) {
      const ssize_t n = ::write(in_, bytes.data() + done, bytes.size() - done);
      // A failed write drops the rest of the message without a report; the caller notices when its
      // wait runs out.
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }

  // Waits until `count` publications in all have arrived, or an answer with `id` when given.
  bool wait(std::size_t publications, std::optional<int> id, std::chrono::seconds limit) {
    std::unique_lock lock(mutex_);
    // Both conditions must hold. A count of 0 with an id waits for that answer alone, and no id
    // waits for publications alone. The count runs from the server's start, so a caller passes
    // totals: 1 after the first document, 2 after its change. The result is false if the limit
    // passes first.
    return changed_.wait_for(lock, limit, [&] {
      return published_ >= publications && (!id || answers_.contains(*id));
    });
  }
  std::size_t published() {
    std::lock_guard lock(mutex_);
    return published_;
  }

 private:
  void read_all(int fd) {
    std::string buffer;
    char chunk[1 << 16];
    for (;;) {
      const ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n <= 0) break;
      buffer.append(chunk, static_cast<std::size_t>(n));
      // One read can bring several messages or a fragment of one, so complete messages are taken
      // out until the rest is too short.
      for (;;) {
        const auto end = buffer.find("\r\n\r\n");
        if (end == std::string::npos) break;
        // The search runs backwards from the blank line, so other header lines before the length
        // do no harm. For "Content-Length: 123" at offset 0, `end` is 19 and the 3 characters from
        // offset 16 are the number.
        const auto at = buffer.rfind("Content-Length: ", end);
        const std::size_t length = std::stoul(buffer.substr(at + 16, end - at - 16));
        // The body is not complete yet, so the buffer is kept for the next read. With `end` 19 and
        // a length of 123, 146 bytes are needed.
        if (buffer.size() < end + 4 + length) break;
        // A publication is told by its head: parsing a list of millions of
        // findings would time the reader, not the server.
        const std::string_view body = std::string_view(buffer).substr(end + 4, length);
        const bool publication =
            body.substr(0, 128).find("\"textDocument/publishDiagnostics\"") != std::string_view::npos;
        // A publication is left as null and a malformed body becomes a discarded value; neither
        // contains an "id", so the test for answers below passes over both.
        const json m = publication ? json() : json::parse(body, nullptr, false);
        // `body` is a view into the buffer, so the erase has to come after the last use of it.
        buffer.erase(0, end + 4 + length);
        std::lock_guard lock(mutex_);
        if (publication) ++published_;
        // An answer has an id and no method. A request from the server carries both and must not
        // be taken for an answer to ours.
        if (m.contains("id") && m["id"].is_number_integer() && !m.contains("method")) answers_.insert(m["id"].get<int>());
        changed_.notify_all();
      }
    }
    ::close(fd);
  }

  pid_t pid_ = -1;
  int in_ = -1;
  std::thread reader_;
  // Guards `published_` and `answers_`, which the reader thread writes and the waiting thread
  // reads.
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t published_ = 0;
  std::set<int> answers_;
};

json notification(const char* method, json params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", std::move(params)}};
}

// The protocol wants the answer to "initialize" before anything else is sent, hence the wait for
// id 1 ahead of "initialized".
bool start(Server& server) {
  if (!server.ok()) return false;
  server.send({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", json::object()}}}});
  if (!server.wait(0, 1, std::chrono::seconds(60))) return false;
  server.send(notification("initialized", json::object()));
  return true;
}

// A `text_mb` of 0 leaves out the ratio, as for the idle server. A peak of 400 MB for 50 MB of
// text prints 8.0x.
void print(const char* what, const Memory& m, double text_mb) {
  std::printf("%-22s peak %8.1f MB  resident %8.1f MB", what, m.peak_mb, m.resident_mb);
  if (text_mb > 0) std::printf("  peak/text %5.1fx", m.peak_mb / text_mb);
  std::printf("\n");
}

int huge_document(std::size_t mb) {
  const fs::path work = fs::temp_directory_path() / ("qmk_bench_huge_" + std::to_string(::getpid()));
  fs::create_directories(work / "events");
  // The document is not written to disk; its text travels in the message, and only the directory
  // exists.
  const std::string uri = "file://" + (work / "events" / "huge.txt").string();
  std::string text = huge_script(mb << 20);
  const double text_mb = static_cast<double>(text.size()) / (1 << 20);
  std::printf("document: %.1f MB\n", text_mb);

  Server server(server_path().string(), work);
  if (!start(server)) {
    std::fprintf(stderr, "server did not start\n");
    return 1;
  }
  const auto idle = memory_of(server.pid());
  if (!idle) return 1;
  print("idle", *idle, 0);
  // Without this the peak of the open could be one left from the server's startup. The result is
  // kept because the kernel may refuse, and the change step then prints a note.
  const bool resettable = reset_peak(server.pid());

  // The clock starts before the message is built, so copying the text into JSON, encoding it and
  // piping it are part of the time.
  auto start_at = Clock::now();
  server.send(notification("textDocument/didOpen",
                           {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}}));
  if (!server.wait(1, std::nullopt, std::chrono::seconds(600))) {
    std::fprintf(stderr, "no diagnostics after the open\n");
    return 1;
  }
  const std::chrono::duration<double> open_took = Clock::now() - start_at;
  const auto opened = memory_of(server.pid());
  print("open", *opened, text_mb);
  std::printf("%-22s %.2f s to the diagnostics\n", "", open_took.count());

  if (!resettable) std::printf("(peak not resettable: the change peak includes the open)\n");
  reset_peak(server.pid());
  // The edit goes into the middle of the text, and the message below has no range, so the server
  // receives the whole document again.
  text.insert(text.size() / 2, "\nadd_namespace = edited\n");
  start_at = Clock::now();
  server.send(notification("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                                      {"contentChanges", json::array({{{"text", text}}})}}));
  if (!server.wait(2, std::nullopt, std::chrono::seconds(600))) {
    std::fprintf(stderr, "no diagnostics after the change\n");
    return 1;
  }
  const std::chrono::duration<double> change_took = Clock::now() - start_at;
  const auto changed = memory_of(server.pid());
  print("change", *changed, text_mb);
  std::printf("%-22s %.2f s to the diagnostics\n", "", change_took.count());
  std::error_code ec;
  fs::remove_all(work, ec);
  return 0;
}

// CPU seconds the process has used so far.
double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The command name stands in parentheses and may itself hold spaces or a ')', so fields are
  // counted from the last one.
  const auto close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  // Skipping ") " makes the first word read field 3 of the stat line. Fields 14 and 15 are user
  // and system time in clock ticks: 150 and 50 ticks at 100 per second give 2 seconds.
  for (int k = 3; k <= 15 && fields >> field; ++k) {
    if (k == 14) utime = std::stoull(field);
    if (k == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

int one_line_document(std::size_t mb) {
  const fs::path work = fs::temp_directory_path() / ("qmk_bench_one_line_" + std::to_string(::getpid()));
  fs::create_directories(work / "common");
  const std::string uri = "file://" + (work / "common" / "one_line.txt").string();
  // Ten characters without a line break, so the text passes the wanted size by at most nine bytes,
  // which the reserve covers.
  constexpr std::string_view kUnit = "a={b=c}   ";
  std::string text;
  text.reserve((mb << 20) + kUnit.size());
  while (text.size() < (mb << 20)) text += kUnit;
  std::printf("one-line document: %.1f MB\n", static_cast<double>(text.size()) / (1 << 20));

  Server server(server_path().string(), work);
  if (!start(server)) {
    std::fprintf(stderr, "server did not start\n");
    return 1;
  }
  constexpr auto kLimit = std::chrono::seconds(180);
  auto start_at = Clock::now();
  server.send(notification("textDocument/didOpen",
                           {{"textDocument", {{"uri", uri}, {"languageId", "hoi4"}, {"version", 1}, {"text", text}}}}));
  // Running out of time here is a result and not a failure: it is printed, and the change is still
  // sent.
  const bool opened = server.wait(1, std::nullopt, kLimit);
  const std::chrono::duration<double> open_took = Clock::now() - start_at;
  if (opened) std::printf("%-22s %.2f s to the diagnostics\n", "open", open_took.count());
  else std::printf("%-22s > %.0f s, no diagnostics yet\n", "open", open_took.count());

  start_at = Clock::now();
  server.send(notification("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                                      {"contentChanges", json::array({{{"text", "a = { b = c }\n"}}})}}));
  if (!server.wait(opened ? 2 : 1, std::nullopt, kLimit)) {
    std::fprintf(stderr, "no diagnostics after the change\n");
    return 1;
  }
  const auto listed = Clock::now();
  const std::chrono::duration<double> change_took = listed - start_at;
  std::printf("%-22s %.2f s to the diagnostics\n", "change", change_took.count());
  // Busy until a 200 ms stretch uses less than 10 ms of CPU.
  double before = cpu_seconds(server.pid());
  for (;;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double now = cpu_seconds(server.pid());
    // If the CPU time goes from 3.40 to 3.58 s the server was busy and the loop goes on; if it
    // then stays at 3.58 it stops. The limit ends the loop for a server that does not settle. The
    // time printed includes the last quiet stretch.
    if (now - before < 0.01 || Clock::now() - listed > kLimit) break;
    before = now;
  }
  const std::chrono::duration<double> busy = Clock::now() - listed;
  std::printf("%-22s %.2f s busy after the new list (to 0.2 s)\n", "", busy.count());
  std::error_code ec;
  fs::remove_all(work, ec);
  return 0;
}

int game_documents() {
  const fs::path game = fs::path(QMK_REFERENCE_DIR) / "game";
  const std::set<std::string> kinds = {".txt", ".yml", ".gui", ".gfx", ".asset", ".csv"};
  std::vector<fs::path> files;
  std::error_code ec;
  // An error during the walk ends it without an exception, and the files found so far are kept.
  for (auto it = fs::recursive_directory_iterator(game, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    if (it->is_regular_file() && kinds.contains(it->path().extension().string())) files.push_back(it->path());
  if (files.empty()) {
    std::fprintf(stderr, "no game files under %s\n", game.c_str());
    return 1;
  }
  std::sort(files.begin(), files.end());

  const fs::path work = fs::temp_directory_path() / ("qmk_bench_game_docs_" + std::to_string(::getpid()));
  fs::create_directories(work);
  Server server(server_path().string(), work);
  if (!start(server)) {
    std::fprintf(stderr, "server did not start\n");
    return 1;
  }
  print("idle", *memory_of(server.pid()), 0);
  std::size_t bytes = 0;
  const auto start_at = Clock::now();
  for (const auto& f : files) {
    auto text = read_file(f);
    if (!text) continue;
    // The size has to be taken before the text is moved into the message.
    bytes += text->size();
    server.send(notification("textDocument/didOpen", {{"textDocument",
                                                       {{"uri", "file://" + f.string()},
                                                        {"languageId", "hoi4"},
                                                        {"version", 1},
                                                        {"text", std::move(*text)}}}}));
  }
  const double text_mb = static_cast<double>(bytes) / (1 << 20);
  if (!server.wait(files.size(), std::nullopt, std::chrono::seconds(1200))) {
    std::fprintf(stderr, "only %zu of %zu documents validated\n", server.published(), files.size());
    return 1;
  }
  const std::chrono::duration<double> took = Clock::now() - start_at;
  std::printf("%zu documents, %.1f MB of text, validated in %.1f s\n", files.size(), text_mb, took.count());
  // The peak is not reset in this mode, so it covers the server's whole life, startup included.
  print("all open", *memory_of(server.pid()), text_mb);
  std::error_code ignored;
  fs::remove_all(work, ignored);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t mb = 50;
  bool game = false;
  bool one_line = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--game") game = true;
    else if (arg == "--mb" && i + 1 < argc) mb = std::strtoul(argv[++i], nullptr, 10);
    else if (arg == "--one-line" && i + 1 < argc) one_line = true, mb = std::strtoul(argv[++i], nullptr, 10);
    else {
      std::fprintf(stderr, "usage: %s [--game] [--mb N] [--one-line N]\n", argv[0]);
      return 2;
    }
  }
  if (one_line) return one_line_document(mb);
  return game ? game_documents() : huge_document(mb);
}
