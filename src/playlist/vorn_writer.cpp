#include "playlist/vorn_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/replace_file.h"
#include "playlist/store_results.h"
#include "playlist/entry_blocks.h"
#include "playlist/vorn_format.h"

namespace trelmox {
namespace {

// The gathering writer passes each large Write straight to the system: pieces of
// entries (EncodeFile's, up to kEncodePiece bytes) go out as they are, from
// the playlist's own memory, and smaller ones (the header, the checksum) are
// gathered first.
constexpr std::size_t kWriteChunk = vorn::kEncodePiece;
constexpr std::size_t kWriteDirectly = std::size_t{16} << 10;

class GatheringWriter final : public vorn::EncodedSink {
 public:
  GatheringWriter(platform::FileReplacement& writer, std::uint8_t* buffer)
      : writer_(writer), buffer_(buffer) {}

  bool Write(const std::uint8_t* data, std::size_t size) override {
    while (size > 0) {
      // A large piece goes out as it is, without a copy, after what was
      // gathered before it.
      if (size >= kWriteDirectly) return Flush() && writer_.Write(data, size, &failure_);
      const std::size_t take = std::min(size, kWriteChunk - used_);
      std::memcpy(buffer_ + used_, data, take);
      used_ += take;
      data += take;
      size -= take;
      if (used_ == kWriteChunk && !Flush()) return false;
    }
    return true;
  }

  bool Flush() {
    if (used_ == 0) return true;
    const std::size_t size = used_;
    used_ = 0;
    return writer_.Write(buffer_, size, &failure_);
  }

  // Why the last write failed.
  const platform::Failure& failure() const { return failure_; }

 private:
  platform::FileReplacement& writer_;
  platform::Failure failure_;
  std::uint8_t* buffer_;
  std::size_t used_ = 0;
};

}  // namespace

HRESULT WriteVornFile(const WideString& path, const EntryBlocks& entries) {
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kWriteChunk]);
  if (!buffer) return E_OUTOFMEMORY;
  platform::FileReplacement writer;
  platform::Failure failure;
  std::string text;
  platform::WideToPath(path, &text);
  if (!writer.Begin(text, &failure)) return store_result::FromFailure(failure);
  GatheringWriter sink(writer, buffer.get());
  // A replacement that is not committed removes its new file.
  if (!vorn::EncodeFile(entries, sink) || !sink.Flush()) {
    writer.Abandon();
    return store_result::FromFailure(sink.failure());
  }
  if (!writer.Commit(&failure)) return store_result::FromFailure(failure);
  return S_OK;
}

}  // namespace trelmox
