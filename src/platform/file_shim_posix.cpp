// TEMPORARY: file.h over today's POSIX file layer (see file.h).

#include <cerrno>
#include <cstring>

#include "platform/file.h"
#include "platform/posix_calls.h"

namespace trelmox::platform::next {
namespace {

// One pread asks for at most 2^30 bytes (1 GiB), so a larger request comes back short: a 3 GiB
// request gives *got of at most 1073741824.
constexpr std::size_t kMaxTransfer = std::size_t{1} << 30;

// errno, or the layer's own words when it refused without one.
Failure FromErrno(const char* words) { return errno != 0 ? Failure{errno, nullptr} : Failure{0, words}; }

}  // namespace

bool File::OpenForReading(const WideString& path, File* file, Failure* failure) {
  // errno is cleared so that FromErrno can tell a system error from a refusal the layer made
  // without setting errno.
  errno = 0;
  if (platform::File::OpenForReading(path, &file->file_)) return true;
  // A hold refused by another process leaves errno at EAGAIN or EACCES, which is kept with the
  // layer's words; any other failure, a wide path with no narrow form included, goes to FromErrno.
  if (LastFileFailure() == "is in use by another program") {
    *failure = Failure{errno, "is in use by another program"};
  } else {
    *failure = FromErrno("the name has no form the system can use");
  }
  return false;
}

bool File::Size(std::uint64_t* size, Failure* failure) {
  errno = 0;
  // A file that is not regular fails with errno still 0, so it gets the words.
  if (file_.Size(size)) return true;
  *failure = FromErrno("is not a regular file");
  return false;
}

bool File::Read(void* buffer, std::size_t size, std::size_t* got, Failure* failure) {
  errno = 0;
  const std::ptrdiff_t count = file_.Read(buffer, size);
  if (count < 0) {
    *failure = FromErrno("cannot be read");
    return false;
  }
  *got = static_cast<std::size_t>(count);
  return true;
}

bool File::ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got,
                  Failure* failure) {
  const int fd = static_cast<int>(file_.NativeHandle());
  const std::size_t chunk = size < kMaxTransfer ? size : kMaxTransfer;
  ssize_t count = -1;
  do {
    count = CurrentPosixCalls().pread(fd, buffer, chunk, static_cast<off_t>(offset));
  } while (count < 0 && errno == EINTR);
  if (count < 0) {
    *failure = FromErrno("cannot be read");
    return false;
  }
  *got = static_cast<std::size_t>(count);
  return true;
}

bool File::Close(Failure* failure) {
  errno = 0;
  if (file_.Close()) return true;
  *failure = FromErrno("cannot be closed");
  return false;
}

}  // namespace trelmox::platform::next
