/*
 * Saves a playlist file as the header with its count left at zero, then the entry bytes, then a
 * checksum, and finally the real header written over the first. WriteVornFile runs one
 * StreamingSave into a sink over a platform file replacement, and commits the replacement only
 * when both Begin and End succeed. A StreamingSave expects Begin, then any number of Add calls,
 * then End. Small pieces are copied into a fixed buffer, while large ones are sent as they are.
 * Every byte after the header feeds entriesCrc_, and failed_ keeps the first sink failure so that
 * later calls return it.
 */
#include "playlist/vorn_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "platform/codepage.h"
#include "platform/replace_file.h"
#include "playlist/entry_blocks.h"
#include "playlist/file_stream.h"
#include "playlist/store_results.h"
#include "playlist/vorn_format.h"

namespace trelmox {

HRESULT WriteVornFile(const WideString& path, const EntryBlocks& entries) {
  std::string text;
  platform::WideToPath(path, &text);
  platform::FileReplacement replacement;
  platform::Failure failure;
  if (!replacement.Begin(text, std::nullopt, &failure)) return store_result::FromFailure(failure);
  // A replacement that is not committed removes its new file.
  ReplacementSink sink(replacement);
  StreamingSave save;
  // End runs even when Begin failed, so the save always ends; Begin's failure takes precedence
  // over End's.
  HRESULT result = save.Begin(&sink, entries);
  const HRESULT ended = save.End();
  if (SUCCEEDED(result)) result = ended;
  if (FAILED(result)) return result;
  return replacement.Commit(&failure) ? S_OK : store_result::FromFailure(failure);
}

HRESULT StreamingSave::Begin(IPlaylistSink* sink, const EntryBlocks& entries) {
  if (sink == nullptr) return E_POINTER;
  if (!buffer_) buffer_.reset(new (std::nothrow) std::uint8_t[kBuffer]);
  if (!buffer_) return E_OUTOFMEMORY;
  sink_ = sink;
  used_ = 0;
  entriesCrc_ = Crc32();
  entriesSize_ = 0;
  count_ = entries.count();
  // The count is not known yet: End writes the header again.
  std::uint8_t header[vorn::kHeaderSize];
  vorn::EncodeHeader(0, header);
  failed_ = sink_->Write(header, sizeof header);
  if (FAILED(failed_)) return failed_;
  for (std::size_t i = 0; i < entries.run_count(); ++i) {
    const std::span<const std::uint8_t> run = entries.run(i);
    if (const HRESULT written = Write(run.data(), run.size()); FAILED(written)) return written;
  }
  return S_OK;
}

HRESULT StreamingSave::Add(const PlaylistItem& item, WideStringView name) {
  if (FAILED(failed_)) return failed_;
  std::size_t size = 0;
  if (!vorn::EntrySizeFor(name.size(), &size) ||
      count_ == std::numeric_limits<std::uint32_t>::max()) {
    return E_INVALIDARG;
  }
  // An entry that does not fit in the space left flushes first: with 100 KiB used, a 40 KiB entry
  // exceeds the 28 KiB free, so the buffer is emptied and the entry starts at zero.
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
  if (!active()) return E_UNEXPECTED;
  HRESULT result = failed_;
  if (SUCCEEDED(result)) result = Flush();
  if (SUCCEEDED(result)) {
    std::uint8_t header[vorn::kHeaderSize];
    vorn::EncodeHeader(count_, header);
    Crc32 headerCrc;
    headerCrc.Update(header, sizeof header);
    std::uint8_t checksum[vorn::kChecksumSize];
    // The checksum of header-then-entries is derived from the two separate sums and the entries'
    // length, so the sent bytes are never reread.
    vorn::StoreU32(Crc32Combine(headerCrc.value(), entriesCrc_.value(), entriesSize_), checksum);
    result = sink_->Write(checksum, sizeof checksum);
    // The header goes last, at offset 0, because only now is count_ final.
    if (SUCCEEDED(result)) result = sink_->WriteAt(0, header, sizeof header);
  }
  sink_ = nullptr;
  buffer_.reset();
  return result;
}

// Gathers small pieces; a large one goes straight on, after what was
// gathered before it.
HRESULT StreamingSave::Write(const std::uint8_t* data, std::size_t size) {
  // With a 128 KiB buffer, a 64 KiB run is sent directly after what was gathered, skipping a copy.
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
    // Capping each piece at kBuffer keeps the cast to the sink's 32-bit size lossless.
    const std::size_t piece = std::min(size, kBuffer);
    entriesCrc_.Update(data, piece);
    if (const HRESULT sent = sink_->Write(data, static_cast<std::uint32_t>(piece)); FAILED(sent)) {
      failed_ = sent;
      return sent;
    }
    entriesSize_ += piece;
    data += piece;
    size -= piece;
  }
  return S_OK;
}

HRESULT StreamingSave::Flush() {
  // used_ is zeroed before sending, so a failed send still leaves the buffer empty.
  const std::size_t size = std::exchange(used_, 0);
  return Send(buffer_.get(), size);
}

}  // namespace trelmox
