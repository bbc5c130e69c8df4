#include "playlist/vorn_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <utility>

#include "platform/codepage.h"
#include "playlist/file_stream.h"
#include "playlist/store_results.h"
#include "playlist/vorn_format.h"

namespace trelmox {
namespace {

using platform::Failure;

// Reads at `offset` until `size` bytes are in or the file ends.
HRESULT ReadFullyAt(IPlaylistSource* source, std::uint64_t offset, std::uint8_t* buffer,
                    std::size_t size, std::size_t* done) {
  constexpr std::size_t kMostAtOnce = std::size_t{1} << 30;
  *done = 0;
  while (*done < size) {
    std::uint32_t got = 0;
    const auto want = static_cast<std::uint32_t>(std::min(size - *done, kMostAtOnce));
    if (const HRESULT result = source->ReadAt(offset + *done, buffer + *done, want, &got);
        FAILED(result)) {
      return result;
    }
    if (got == 0) break;
    *done += got;
  }
  return S_OK;
}

// Bytes read at `at` for `walk`, which takes what follows the header.
void FeedPastHeader(vorn::LayoutWalk& walk, const std::uint8_t* data, std::size_t size,
                    std::uint64_t at) {
  if (at + size <= vorn::kHeaderSize) return;
  const auto header = static_cast<std::size_t>(at < vorn::kHeaderSize ? vorn::kHeaderSize - at : 0);
  walk.Feed(data + header, size - header);
}

}  // namespace

HRESULT VornReader::Open(const WideString& path) {
  file_.reset(new (std::nothrow) FileSource);
  if (!file_) return E_OUTOFMEMORY;
  // The file stays open, and held against writers, while the reader reads it.
  std::string text;
  platform::WideToPath(path, &text);
  if (Failure failure; !file_->Open(text, &failure)) return store_result::FromFailure(failure);
  return Open(file_.get(), kLoadCheckFirst);
}

HRESULT VornReader::Open(IPlaylistSource* source, std::uint32_t flags) {
  source_ = source;
  checkOnWalk_ = flags == kLoadCheckOnWalk;
  if (const HRESULT looked = source_->GetVersion(&opened_.size, &opened_.changed); FAILED(looked)) {
    return looked;
  }
  size_ = opened_.size;
  windowSize_ = static_cast<std::size_t>(std::clamp<std::uint64_t>(size_, 1, kWindow));
  window_.reset(new (std::nothrow) std::uint8_t[windowSize_]);
  if (!window_) return E_OUTOFMEMORY;
  // A file that is not ours fails before the rest is read.
  if (const HRESULT header = ReadHeader(); FAILED(header)) return header;
  // No entry to walk: nothing but the header and the checksum to check, now.
  if (count_ == 0) checkOnWalk_ = false;
  if (!checkOnWalk_) {
    if (const HRESULT checked = CheckWhole(); FAILED(checked)) return checked;
  }
  entriesEnd_ = size_ - vorn::kChecksumSize;
  walk_.emplace(header_, size_, count_);
  return S_OK;
}

// Reads the header and checks it against the file's size, its count into
// count_.
HRESULT VornReader::ReadHeader() {
  const auto headerBytes = static_cast<std::size_t>(std::min<std::uint64_t>(size_, sizeof header_));
  std::size_t got = 0;
  if (const HRESULT read = ReadFullyAt(source_, 0, header_, headerBytes, &got); FAILED(read)) {
    return read;
  }
  const HRESULT checked = vorn::CheckHeader({header_, got}, size_, &count_);
  return FAILED(checked) ? Damaged(checked) : S_OK;
}

// The first pass, after the header: the rest through the window. A count
// the file cannot hold fails as soon as the entries run out.
HRESULT VornReader::CheckWhole() {
  vorn::LayoutWalk walk(header_, size_, count_);
  std::uint64_t at = vorn::kHeaderSize;
  if (const HRESULT read = ReadChecked(walk, &at, UINT64_MAX, nullptr); FAILED(read)) return read;
  if (const HRESULT error = walk.Finish(); FAILED(error)) {
    return DamagedInEntries(error, walk.entriesWhole());
  }
  checksum_ = walk.storedChecksum();
  return S_OK;
}

// A file that another program rewrote while the first pass read it (one that
// ignores holds) looks damaged without being so: when its size or change
// time moved since it was opened, that is what is said.
HRESULT VornReader::Damaged(HRESULT error) {
  platform::File::Version now;
  if (SUCCEEDED(source_->GetVersion(&now.size, &now.changed)) && now != opened_) {
    return store_result::kChangedWhileRead;
  }
  return error;
}

// The same for damage the walk of the entries found, noting where.
HRESULT VornReader::DamagedInEntries(HRESULT error, std::uint32_t entriesWhole) {
  const HRESULT result = Damaged(error);
  if (result == store_result::kChangedWhileRead) return result;
  entriesWhole_ = entriesWhole;
  damageInEntries_ = error != store_result::kChecksumMismatch;
  return result;
}

HRESULT VornReader::Fail(HRESULT result) {
  failed_ = checkOnWalk_ ? WalkVerdict(result) : result;
  return failed_;
}

// A pass checked on the walk that stops where the layout does not hold:
// damage, said as the layout check says it. The pass itself stops on a
// count or a length that runs past the end before the check has seen the
// bytes that show it; the check then reads the rest of the file.
HRESULT VornReader::WalkVerdict(HRESULT result) {
  if (result != store_result::kChangedWhileRead && walk_->error() == S_OK) {
    return result;
  }
  if (const HRESULT read = ReadChecked(*walk_, &readAt_, size_, nullptr); FAILED(read)) return read;
  begin_ = end_ = 0;
  const HRESULT verdict = Verdict(*walk_);
  return FAILED(verdict) ? verdict : result;
}

// Reads the file from `*at` up to `limit` (or its end) in pieces of at most
// the window's size, into `into` at their offsets or, when it is null,
// through the window, feeding each to `walk`, until the walk finds the
// layout broken.
HRESULT VornReader::ReadChecked(vorn::LayoutWalk& walk, std::uint64_t* at, std::uint64_t limit,
                                std::uint8_t* into) {
  while (walk.error() == S_OK && *at < limit) {
    std::uint8_t* const piece = into != nullptr ? into + *at : window_.get();
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(windowSize_, limit - *at));
    std::size_t got = 0;
    if (const HRESULT read = ReadFullyAt(source_, *at, piece, want, &got); FAILED(read)) {
      return read;
    }
    if (got == 0) break;
    FeedPastHeader(walk, piece, got, *at);
    *at += got;
  }
  return S_OK;
}

// The verdict of a walk that has taken the whole file: damage when the file
// was not checked before (on the walk); a change when the first pass
// accepted it, or when its checksum is not the one the first pass found.
HRESULT VornReader::Verdict(const vorn::LayoutWalk& walk) {
  const HRESULT error = walk.Finish();
  if (checkOnWalk_) return FAILED(error) ? DamagedInEntries(error, walk.entriesWhole()) : S_OK;
  if (FAILED(error) || walk.storedChecksum() != checksum_) return store_result::kChangedWhileRead;
  return S_OK;
}

// Makes at least `size` (at most the window's size) unread bytes available at begin_,
// reading on from readAt_. The file was sized by the first pass: reading
// beyond that size, or a file that now ends sooner, means it changed.
HRESULT VornReader::Need(std::size_t size) {
  if (end_ - begin_ >= size) return S_OK;
  std::memmove(window_.get(), window_.get() + begin_, end_ - begin_);
  end_ -= begin_;
  begin_ = 0;
  while (end_ < size) {
    const auto want =
        static_cast<std::size_t>(std::min<std::uint64_t>(windowSize_ - end_, size_ - readAt_));
    if (want == 0) return store_result::kChangedWhileRead;
    std::uint32_t got = 0;
    if (const HRESULT read = source_->ReadAt(readAt_, window_.get() + end_,
                                             static_cast<std::uint32_t>(want), &got);
        FAILED(read)) {
      return read;
    }
    if (got == 0) return store_result::kChangedWhileRead;
    FeedPastHeader(*walk_, window_.get() + end_, got, readAt_);
    readAt_ += got;
    end_ += got;
  }
  // Bytes read that break the layout end the pass, whatever entry they
  // belong to (Fail says how).
  return walk_->error() == S_OK ? S_OK : store_result::kChangedWhileRead;
}

// Passes over the next `size` bytes through the window, copying them to
// `out` unless it is null.
HRESULT VornReader::Pass(std::uint64_t size, std::uint8_t* out) {
  while (size > 0) {
    if (begin_ == end_) {
      const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(size, windowSize_));
      if (const HRESULT result = Need(want); FAILED(result)) return result;
    }
    const auto passed = static_cast<std::size_t>(std::min<std::uint64_t>(size, end_ - begin_));
    if (out != nullptr) {
      std::memcpy(out, window_.get() + begin_, passed);
      out += passed;
    }
    begin_ += passed;
    size -= passed;
  }
  return S_OK;
}

// The second pass starts with the header, which must be the first pass's.
HRESULT VornReader::StartSecondPass() {
  started_ = true;
  if (const HRESULT result = Need(sizeof header_); FAILED(result)) return result;
  if (std::memcmp(window_.get() + begin_, header_, sizeof header_) != 0) {
    return store_result::kChangedWhileRead;
  }
  begin_ += sizeof header_;
  return S_OK;
}

// The fixed part of the entry at the cursor, in the window at begin_; its
// name's length checked against what is left before the checksum.
HRESULT VornReader::EntryAtCursor(std::uint32_t* nameLength) {
  if (!started_) {
    if (const HRESULT result = StartSecondPass(); FAILED(result)) return result;
  }
  const std::uint64_t at = Offset();
  if (at > entriesEnd_ || entriesEnd_ - at < vorn::kMinEntrySize) {
    return store_result::kChangedWhileRead;
  }
  if (const HRESULT result = Need(vorn::kMinEntrySize); FAILED(result)) return result;
  *nameLength = vorn::StoredNameLength(window_.get() + begin_);
  if (*nameLength > (entriesEnd_ - at - vorn::kMinEntrySize) / 2) {
    return store_result::kChangedWhileRead;
  }
  return S_OK;
}

// After the last entry: the checksum follows at once.
HRESULT VornReader::EndSecondPass() {
  if (Offset() != entriesEnd_) return store_result::kChangedWhileRead;
  if (const HRESULT result = Need(vorn::kChecksumSize); FAILED(result)) return result;
  begin_ += vorn::kChecksumSize;
  return Verdict(*walk_);
}

HRESULT VornReader::TakeCurrent(WideChar* name, std::uint64_t capacity, PlaylistItem* item,
                                std::uint32_t* nameLength) {
  if (FAILED(failed_)) return failed_;
  if (index_ >= count_) return E_BOUNDS;
  if (const HRESULT result = EntryAtCursor(nameLength); FAILED(result)) return Fail(result);
  if (*nameLength >= capacity) return S_FALSE;
  PlaylistItem filled;  // every field set by DecodeRecord
  vorn::DecodeRecord(window_.get() + begin_, &filled);
  if (const HRESULT result = PassEntry(*nameLength, name); FAILED(result)) return result;
  vorn::SwapUnitsOnBigEndianHost(name, *nameLength);
  name[*nameLength] = 0;
  filled.fileName = name;
  *item = filled;
  taken_ = true;
  return S_OK;
}

// Passes over the entry at the cursor, whose fixed part is in the window,
// its name of `nameLength` units copied into `name` unless that is null;
// the last entry's end is checked as the end of the entries.
HRESULT VornReader::PassEntry(std::uint32_t nameLength, WideChar* name) {
  begin_ += vorn::kMinEntrySize;
  HRESULT result = Pass(2 * std::uint64_t{nameLength}, reinterpret_cast<std::uint8_t*>(name));
  if (SUCCEEDED(result) && index_ + 1 == count_) result = EndSecondPass();
  return FAILED(result) ? Fail(result) : S_OK;
}

HRESULT VornReader::Restart() {
  if (FAILED(failed_)) return failed_;
  started_ = false;
  readAt_ = 0;
  begin_ = 0;
  end_ = 0;
  walk_.emplace(header_, size_, count_);
  index_ = 0;
  taken_ = false;
  return S_OK;
}

HRESULT VornReader::MoveNext() {
  if (FAILED(failed_)) return failed_;
  if (index_ >= count_) return S_FALSE;
  if (!taken_) {
    std::uint32_t nameLength = 0;
    if (const HRESULT result = EntryAtCursor(&nameLength); FAILED(result)) return Fail(result);
    if (const HRESULT result = PassEntry(nameLength, nullptr); FAILED(result)) return result;
  }
  taken_ = false;
  ++index_;
  return S_OK;
}

HRESULT VornReader::ReadAll(EntryBlocks* entries) {
  if (size_ > std::numeric_limits<std::size_t>::max()) return E_OUTOFMEMORY;
  const auto fileSize = static_cast<std::size_t>(size_);
  std::unique_ptr<std::uint8_t[]> bytes(new (std::nothrow) std::uint8_t[fileSize]);
  if (!bytes) return E_OUTOFMEMORY;
  // Checked piece by piece as it arrives, while each piece is in the cache,
  // by a walk from the header the first pass read.
  vorn::LayoutWalk walk(header_, size_, count_);
  std::uint64_t done = 0;
  if (const HRESULT read = ReadChecked(walk, &done, size_, bytes.get()); FAILED(read)) return read;
  if (done != fileSize || std::memcmp(bytes.get(), header_, sizeof header_) != 0) {
    return store_result::kChangedWhileRead;
  }
  if (const HRESULT verdict = Verdict(walk); FAILED(verdict)) {
    return checkOnWalk_ ? Fail(verdict) : verdict;
  }
  entries->Adopt(std::move(bytes), vorn::kHeaderSize, fileSize - vorn::kChecksumSize, count_);
  entries->Seek(index_);
  file_.reset();
  source_ = nullptr;
  return S_OK;
}

}  // namespace trelmox
