// Feeds arbitrary bytes to the frame reader in pieces of a size the input
// picks, and decodes every frame it yields.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "lsp/jsonrpc.h"
#include "lsp/transport.h"

namespace {

class PieceSource final : public qmk::ByteSource {
 public:
  PieceSource(std::string_view bytes, std::size_t step) : bytes_(bytes), step_(step) {}
  std::size_t read(char* buffer, std::size_t size) override {
    const std::size_t n = std::min({size, step_, bytes_.size()});
    std::copy_n(bytes_.data(), n, buffer);
    bytes_.remove_prefix(n);
    return n;
  }

 private:
  std::string_view bytes_;
  std::size_t step_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the read size: 1 to 256 bytes at a time.
  const std::size_t step = static_cast<std::size_t>(data[0]) + 1;
  PieceSource source(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), step);
  qmk::FrameReader reader(source);
  for (;;) {
    qmk::FrameResult frame = reader.next();
    if (frame.status == qmk::FrameStatus::End) break;
    if (frame.status == qmk::FrameStatus::Message) (void)qmk::decode_message(frame.body);
    if (frame.status == qmk::FrameStatus::TooLarge) (void)qmk::oversized_message(frame.envelope, frame.detail);
  }
  return 0;
}
