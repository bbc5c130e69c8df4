#include "playlist/vorn_file.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "platform/file.h"
#include "platform/replace_file.h"
#include "playlist/entry_blocks.h"
#include "playlist/vorn_format.h"

namespace trelmox {
namespace {

// The atomic writer passes each Write straight to the system: pieces of
// entries (EncodeFile's, up to kEncodePiece bytes) go out as they are, from
// the playlist's own memory, and smaller ones (the header, the checksum) are
// gathered first.
constexpr std::size_t kWriteChunk = vorn::kEncodePiece;
constexpr std::size_t kWriteDirectly = std::size_t{16} << 10;

// A loaded file is read and checked in pieces of this size, small enough to
// stay in the processor's cache between the two.
constexpr std::size_t kReadChunk = std::size_t{256} << 10;

// Reads until `size` bytes are in or the file ends: the count read, or -1 on
// a read error.
std::ptrdiff_t ReadFully(platform::File& file, std::uint8_t* buffer, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    std::size_t got = 0;
    platform::Failure failure;
    if (!file.Read(buffer + done, size - done, &got, &failure)) return -1;
    if (got == 0) break;
    done += got;
  }
  return static_cast<std::ptrdiff_t>(done);
}

class AtomicFileSink final : public vorn::ByteSink {
 public:
  AtomicFileSink(platform::FileReplacement& writer, std::uint8_t* buffer)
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

 private:
  platform::FileReplacement& writer_;
  platform::Failure failure_;
  std::uint8_t* buffer_;
  std::size_t used_ = 0;
};

// The whole rest of the file through LayoutWalk, one piece at a time in
// `window`: S_OK when its layout holds.
HRESULT WalkLayout(platform::File& file, std::uint64_t size, std::uint32_t count,
                   std::uint8_t* window) {
  vorn::LayoutWalk walk(size, count);
  for (;;) {
    const std::ptrdiff_t got = ReadFully(file, window, kReadChunk);
    if (got < 0) return STG_E_READFAULT;
    if (got == 0) break;
    walk.Feed(window, static_cast<std::size_t>(got));
    if (walk.error() != vorn::DecodeError::kNone) return STG_E_INVALIDHEADER;
  }
  return walk.Finish() == vorn::DecodeError::kNone ? S_OK : STG_E_INVALIDHEADER;
}

// Opens the file and checks its header: the file, its size and its count.
HRESULT OpenAndCheckHeader(const WideString& path, platform::File* file, std::uint64_t* size,
                           std::uint8_t header[vorn::kHeaderSize], std::uint32_t* count) {
  platform::Failure failure;
  if (!platform::File::OpenForReading(path, file, &failure)) return STG_E_FILENOTFOUND;
  if (!file->Size(size, &failure)) return STG_E_READFAULT;
  const std::ptrdiff_t headerBytes = ReadFully(
      *file, header, static_cast<std::size_t>(std::min<std::uint64_t>(*size, vorn::kHeaderSize)));
  if (headerBytes < 0) return STG_E_READFAULT;
  if (vorn::CheckHeader({header, static_cast<std::size_t>(headerBytes)}, *size, count) !=
      vorn::DecodeError::kNone) {
    return STG_E_INVALIDHEADER;
  }
  return S_OK;
}

}  // namespace

HRESULT ReadVornFile(const WideString& path, EntryBlocks* entries) {
  // The header first: a file that is not ours, or whose count it cannot
  // hold, fails before anything is allocated for it.
  platform::File file;
  std::uint64_t size = 0;
  std::uint8_t header[vorn::kHeaderSize];
  std::uint32_t count = 0;
  HRESULT result = OpenAndCheckHeader(path, &file, &size, header, &count);
  if (FAILED(result)) return result;

  if (size > kReadChunk) {
    // Then the layout, through one piece-sized window: a file whose entries
    // do not fill it exactly (a huge or sparse file with a plausible header)
    // fails here, without its size ever being allocated. The content is
    // read afresh from a second opening of the file, made while the first
    // still holds it against writers, which must show the same size and
    // header; the content's own check covers the rest.
    {
      std::unique_ptr<std::uint8_t[]> window(new (std::nothrow) std::uint8_t[kReadChunk]);
      if (!window) return E_OUTOFMEMORY;
      result = WalkLayout(file, size, count, window.get());
      if (FAILED(result)) return result;
    }
    platform::File again;
    std::uint64_t sizeAgain = 0;
    std::uint8_t headerAgain[vorn::kHeaderSize];
    result = OpenAndCheckHeader(path, &again, &sizeAgain, headerAgain, &count);
    if (FAILED(result)) return result;
    if (sizeAgain != size || std::memcmp(headerAgain, header, sizeof header) != 0) {
      return STG_E_INVALIDHEADER;
    }
    file = std::move(again);
  }

  if (size > std::numeric_limits<std::size_t>::max()) return E_OUTOFMEMORY;
  const auto fileSize = static_cast<std::size_t>(size);
  std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[fileSize]);
  if (!bytes) return E_OUTOFMEMORY;
  std::memcpy(bytes.get(), header, sizeof header);
  // The file is checked piece by piece as it is read, while each piece is
  // still in the cache; reading stops at the first piece that shows it is
  // no playlist file.
  vorn::FileCheck check({bytes.get(), fileSize});
  std::size_t done = sizeof header;
  check.Advance(done);
  while (done < fileSize && !check.failed()) {
    const std::ptrdiff_t got =
        ReadFully(file, bytes.get() + done, std::min(kReadChunk, fileSize - done));
    if (got < 0) return STG_E_READFAULT;
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
    check.Advance(done);
  }
  if (check.failed()) return STG_E_INVALIDHEADER;
  // A file that changed size while being read is not the file that was sized.
  std::uint8_t extra = 0;
  std::size_t more = 0;
  platform::Failure failure;
  if (!file.Read(&extra, 1, &more, &failure)) return STG_E_READFAULT;
  if (done != fileSize || more != 0) return STG_E_INVALIDHEADER;

  vorn::Layout layout;
  if (check.Finish(&layout) != vorn::DecodeError::kNone) return STG_E_INVALIDHEADER;
  entries->Adopt(std::move(bytes), layout.entriesBegin, layout.entriesEnd, layout.count);
  return S_OK;
}

HRESULT WriteVornFile(const WideString& path, const EntryBlocks& entries) {
  std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[kWriteChunk]);
  if (!buffer) return E_OUTOFMEMORY;
  platform::FileReplacement writer;
  platform::Failure failure;
  if (!writer.Begin(path, &failure)) return STG_E_WRITEFAULT;
  AtomicFileSink sink(writer, buffer.get());
  // A writer that is not committed removes its temporary file.
  if (!vorn::EncodeFile(entries, sink) || !sink.Flush() || !writer.Commit(&failure)) {
    return STG_E_WRITEFAULT;
  }
  return S_OK;
}

}  // namespace trelmox
