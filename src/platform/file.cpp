// File over the system's primitives: the same on every system.

#include "platform/file.h"

#include <utility>

namespace trelmox::platform {
// A closed stream is refused first. A file that is not regular passes only under kAnyKind, and
// then keeps no identity or version. A regular file keeps its identity and its size and change
// time at opening, for LookUpVersion.
bool File::BeginReading(const os::FileFacts& facts, Accept accept, Failure* failure) {
  if (!os::RefuseClosedStream(facts, failure)) return false;
  if (facts.kind != os::FileKind::kRegular) {
    if (accept == Accept::kAnyKind) return true;
    return FailAs({0, Refusal::kNotRegularFile}, failure);
  }
  identity_ = facts.identity;
  opened_ = Version{facts.size, facts.changed};
  return true;
}

// The path is turned into the system's form before opening, and only kAnyKind asks the open to
// wait for a writer. `*file` is set only once every step succeeds, so it stays unopened on any
// failure.
bool File::OpenForReading(const std::string& path, Accept accept, File* file, Failure* failure) {
  *file = File();
  os::NativeName native;
  if (!os::NativeFromPath(path, &native, failure)) return false;
  os::Handle handle = os::kNoHandle;
  os::FileFacts facts;
  const bool waitForWriter = accept == Accept::kAnyKind;
  if (!os::OpenForReading(native, waitForWriter, &handle, &facts, failure)) return false;
  File opened(handle);
  if (!opened.BeginReading(facts, accept, failure)) return false;
  *file = std::move(opened);
  return true;
}

// Unlike reading, records no identity or version; `source` goes to the system's open as it is.
bool File::OpenForWriting(const std::string& path, const std::optional<os::FileIdentity>& source,
                          File* file, Failure* failure) {
  *file = File();
  os::NativeName native;
  if (!os::NativeFromPath(path, &native, failure)) return false;
  os::Handle handle = os::kNoHandle;
  if (!os::OpenForWriting(native, source, &handle, failure)) return false;
  *file = File(handle);
  return true;
}

bool File::OpenStandardInput(File* file, Failure* failure) {
  *file = File();
  os::Handle handle = os::kNoHandle;
  if (!os::DuplicateStandard(os::Standard::kInput, &handle, failure)) return false;
  File input(handle);
  // Wine cannot look up a file it hands a program as its standard input:
  // such an input is read as a stream, no file to tell apart from others.
  os::FileFacts facts;
  Failure unknown;
  // A failed lookup is kept in `unknown` and dropped, and the input is read as a stream with no
  // identity; only a lookup that succeeds and then fails BeginReading fails the call.
  if (os::LookUpHandle(handle, &facts, &unknown) &&
      !input.BeginReading(facts, Accept::kAnyKind, failure)) {
    return false;
  }
  *file = std::move(input);
  return true;
}

bool File::LookUpVersion(Version* version, Failure* failure) {
  if (!Usable(failure)) return false;
  // The version from opening is handed out once, then dropped, so that a later call looks the
  // handle up afresh and sees any change made since.
  if (opened_) {
    *version = *opened_;
    opened_.reset();
    return true;
  }
  os::FileFacts facts;
  if (!os::LookUpHandle(handle(), &facts, failure)) return false;
  // A file accepted under kAnyKind that is not regular never recorded a version, so it reaches
  // here and is refused.
  if (facts.kind != os::FileKind::kRegular) return FailAs({0, Refusal::kNotRegularFile}, failure);
  *version = {facts.size, facts.changed};
  return true;
}

bool File::Read(void* buffer, std::size_t size, std::size_t* got, Failure* failure) {
  *got = 0;
  // std::nullopt reads at the current position; ReadAt passes its offset instead.
  return Usable(failure) && os::ReadSome(handle(), std::nullopt, buffer, size, got, failure);
}

bool File::ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got,
                  Failure* failure) {
  *got = 0;
  return Usable(failure) && os::ReadSome(handle(), offset, buffer, size, got, failure);
}

bool File::Write(const void* data, std::size_t size, Failure* failure) {
  return Usable(failure) && os::WriteAll(handle(), std::nullopt, data, size, failure);
}

bool File::Close(Failure* failure) {
  if (!Usable(failure)) return false;
  // Identity and version are cleared and the handle is released from the File before the system's
  // close runs, so the File is left closed even if that close fails.
  identity_.reset();
  opened_.reset();
  return os::Close(handle_.Release(), failure);
}

bool File::Usable(Failure* failure) const {
  // `*failure` is written only when the file is not open and is left untouched otherwise.
  if (!IsOpen()) *failure = {0, Refusal::kNotOpen};
  return IsOpen();
}

}  // namespace trelmox::platform
