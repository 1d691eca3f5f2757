#pragma once

#include <filesystem>

namespace qmk::test {

// Tells whether anything read a file's bytes: arming sets its access time
// days back, and a read moves it forward (the system's relatime rule), while
// looking at the file's status does not.
class ReadProbe {
 public:
  explicit ReadProbe(std::filesystem::path file) : file_(std::move(file)) {}

  // Whether the file system records reads here at all (not on a noatime
  // mount); reads the file once itself to find out, then re-arms.
  bool works();
  void arm();
  bool was_read() const;

 private:
  std::filesystem::path file_;
};

}  // namespace qmk::test
