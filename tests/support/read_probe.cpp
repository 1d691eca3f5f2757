/*
 * Detects a read by pushing a file's access time into the past and later checking whether it lies
 * within the last day.
 */
#include "support/read_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <string>

namespace qmk::test {
namespace {

constexpr std::time_t kDay = 24 * 60 * 60;

std::time_t access_time(const std::filesystem::path& file) {
  struct stat info {};
  // A file that cannot be examined counts as not read.
  if (::stat(file.c_str(), &info) != 0) return 0;
  return info.st_atim.tv_sec;
}

}  // namespace

void ReadProbe::arm() {
  const std::time_t now = std::time(nullptr);
  // Access time comes first, then modification time; three days back exceeds relatime's one-day
  // limit, so the next read updates it.
  const struct timespec times[2] = {{now - 3 * kDay, 0}, {now - 4 * kDay, 0}};
  ::utimensat(AT_FDCWD, file_.c_str(), times, 0);
}

bool ReadProbe::was_read() const { return access_time(file_) > std::time(nullptr) - kDay; }

bool ReadProbe::works() {
  arm();
  std::ifstream in(file_, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const bool recorded = was_read();
  // Arming again also proves that the time can be set back.
  arm();
  return recorded && !was_read();
}

}  // namespace qmk::test
