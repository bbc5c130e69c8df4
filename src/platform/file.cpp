// File over the system's primitives: the same on every system.

#include "platform/file.h"

#include <utility>

namespace trelmox::platform {
namespace {

constexpr Failure kNotOpen = {0, "is not open"};

}  // namespace

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, os::kNoHandle)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Failure ignored;
    if (IsOpen()) Close(&ignored);
    handle_ = std::exchange(other.handle_, os::kNoHandle);
  }
  return *this;
}

File::~File() {
  Failure ignored;
  if (IsOpen()) Close(&ignored);
}

bool File::Open(const std::string& path, bool forWriting, File* file, Failure* failure) {
  *file = File();
  os::NativeName native;
  if (!os::NativeFromPath(path, &native, failure)) return false;
  os::Handle handle = os::kNoHandle;
  const bool opened = forWriting ? os::OpenForWriting(native, &handle, failure)
                                 : os::OpenForReading(native, &handle, failure);
  if (!opened) return false;
  *file = File(handle);
  return true;
}

bool File::OpenForReading(const std::string& path, File* file, Failure* failure) {
  return Open(path, false, file, failure);
}

bool File::OpenForWriting(const std::string& path, File* file, Failure* failure) {
  return Open(path, true, file, failure);
}

bool File::OpenStandardOutput(File* file, Failure* failure) {
  *file = File();
  os::Handle handle = os::kNoHandle;
  if (!os::DuplicateStandardOutput(&handle, failure)) return false;
  *file = File(handle);
  return true;
}

bool File::Size(std::uint64_t* size, Failure* failure) {
  Version version;
  if (!LookUpVersion(&version, failure)) return false;
  *size = version.size;
  return true;
}

bool File::LookUpVersion(Version* version, Failure* failure) {
  if (!IsOpen()) {
    *failure = kNotOpen;
    return false;
  }
  os::FileFacts facts;
  if (!os::LookUpHandle(handle_, &facts, failure)) return false;
  if (facts.kind != os::FileKind::kRegular) {
    *failure = {0, refusal::kNotRegularFile};
    return false;
  }
  *version = {facts.size, facts.changed};
  return true;
}

bool File::Read(void* buffer, std::size_t size, std::size_t* got, Failure* failure) {
  *got = 0;
  if (!IsOpen()) {
    *failure = kNotOpen;
    return false;
  }
  return os::ReadSome(handle_, buffer, size, got, failure);
}

bool File::ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got,
                  Failure* failure) {
  *got = 0;
  if (!IsOpen()) {
    *failure = kNotOpen;
    return false;
  }
  return os::ReadSomeAt(handle_, offset, buffer, size, got, failure);
}

bool File::Write(const void* data, std::size_t size, Failure* failure) {
  if (!IsOpen()) {
    *failure = kNotOpen;
    return false;
  }
  return os::WriteAll(handle_, data, size, failure);
}

bool File::Close(Failure* failure) {
  if (!IsOpen()) {
    *failure = kNotOpen;
    return false;
  }
  return os::CloseHandle(std::exchange(handle_, os::kNoHandle), failure);
}

}  // namespace trelmox::platform
