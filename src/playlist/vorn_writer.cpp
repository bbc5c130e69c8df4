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

namespace trelmox {

HRESULT StreamingSave::Begin(IPlaylistSink* sink, const EntryBlocks& entries) {
  if (sink == nullptr) return E_POINTER;
  if (!buffer_) buffer_.reset(new (std::nothrow) std::uint8_t[kBuffer]);
  if (!buffer_) return E_OUTOFMEMORY;
  sink_ = sink;
  used_ = 0;
  entriesCrc_ = Crc32();
  entriesSize_ = 0;
  count_ = entries.count();
  failed_ = S_OK;
  // The count is not known yet: End writes the header again.
  std::uint8_t header[vorn::kHeaderSize];
  vorn::EncodeHeader(0, header);
  if (const HRESULT sent = sink_->Write(header, sizeof header); FAILED(sent)) return Failed(sent);
  for (std::size_t i = 0; i < entries.run_count(); ++i) {
    const std::span<const std::uint8_t> run = entries.run(i);
    if (const HRESULT written = Write(run.data(), run.size()); FAILED(written)) return written;
  }
  return S_OK;
}

HRESULT StreamingSave::Add(const PlaylistItem& item, WideStringView name) {
  if (FAILED(failed_)) return failed_;
  std::size_t size = 0;
  if (!vorn::EntrySizeFor(name.size(), &size) || count_ == std::numeric_limits<std::uint32_t>::max()) return E_INVALIDARG;
  if (size > kBuffer - used_) {
    if (const HRESULT flushed = Flush(); FAILED(flushed)) return flushed;
  }
  if (size <= kBuffer) {
    vorn::EncodeEntry(item, name, buffer_.get() + used_);
    used_ += size;
  } else {
    std::unique_ptr<std::uint8_t[]> entry(new (std::nothrow) std::uint8_t[size]);
    if (!entry) return E_OUTOFMEMORY;
    vorn::EncodeEntry(item, name, entry.get());
    if (const HRESULT sent = Send(entry.get(), size); FAILED(sent)) return sent;
  }
  ++count_;
  return S_OK;
}

HRESULT StreamingSave::End() {
  HRESULT result = failed_;
  if (SUCCEEDED(result)) result = Flush();
  if (SUCCEEDED(result)) {
    std::uint8_t header[vorn::kHeaderSize];
    vorn::EncodeHeader(count_, header);
    Crc32 headerCrc;
    headerCrc.Update(header, sizeof header);
    std::uint8_t checksum[vorn::kChecksumSize];
    const std::uint32_t value = Crc32Combine(headerCrc.value(), entriesCrc_.value(), entriesSize_);
    for (std::size_t i = 0; i < sizeof checksum; ++i) {
      checksum[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    result = sink_->Write(checksum, sizeof checksum);
    if (SUCCEEDED(result)) result = sink_->WriteAt(0, header, sizeof header);
  }
  sink_ = nullptr;
  buffer_.reset();
  return result;
}

// Gathers small pieces; a large one goes straight on, after what was
// gathered before it.
HRESULT StreamingSave::Write(const std::uint8_t* data, std::size_t size) {
  if (size >= kBuffer / 2) {
    if (const HRESULT flushed = Flush(); FAILED(flushed)) return flushed;
    return Send(data, size);
  }
  if (size > kBuffer - used_) {
    if (const HRESULT flushed = Flush(); FAILED(flushed)) return flushed;
  }
  std::memcpy(buffer_.get() + used_, data, size);
  used_ += size;
  return S_OK;
}

// Sums and sends entry bytes, each piece while it is in the processor's cache.
HRESULT StreamingSave::Send(const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const std::size_t piece = std::min(size, kBuffer);
    entriesCrc_.Update(data, piece);
    if (const HRESULT sent = sink_->Write(data, static_cast<std::uint32_t>(piece)); FAILED(sent)) {
      return Failed(sent);
    }
    entriesSize_ += piece;
    data += piece;
    size -= piece;
  }
  return S_OK;
}

HRESULT StreamingSave::Flush() {
  const std::size_t size = std::exchange(used_, 0);
  return Send(buffer_.get(), size);
}

HRESULT StreamingSave::Failed(HRESULT result) {
  failed_ = result;
  return result;
}

}  // namespace trelmox
