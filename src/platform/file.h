#pragma once
// One open file, over the system's primitives (os/files.h), the same on
// every system. Holds are advisory on POSIX (record locks of the process)
// and share modes on Windows; os/files.h says what each open takes.
//
// Paths are path text (codepage.h), as the command line gives them; the
// playlist component turns its UTF-16 paths into it (WideToPath).
//
// Every operation that fails says why in `*failure`.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/failure.h"
#include "platform/os/files.h"
#include "platform/stream/byte_stream.h"

namespace trelmox::platform {

// Move-only; a file still open when destroyed is closed quietly (an error
// path needs no explicit Close). The byte source and sink of a text opened
// on it (text_files.h).
class File final : public ByteSource, public ByteSink {
 public:
  File() = default;
  // Takes over `handle`, an open file of the system, or kNoHandle.
  explicit File(os::Handle handle) : handle_(handle) {}

  // What a file opened for reading may be: anything os::OpenForReading
  // opens, or a regular file only. Anything else (a FIFO, a device) is then
  // refused with "is not a regular file" before a byte is read, and a FIFO
  // without a writer is refused at once rather than waited for.
  enum class Accept { kAnyKind, kRegularOnly };

  // Opens as os::OpenForReading does, with the holds and refusals it says; a
  // path with no form the system can use is refused first
  // (Refusal::kNoSystemName).
  static bool OpenForReading(const std::string& path, Accept accept, File* file,
                             Failure* failure);

  // Standard input as a file of its own, sharing its position. Closing it
  // leaves standard input open.
  static bool OpenStandardInput(File* file, Failure* failure);

  // Opens as os::OpenForWriting does, the path refused first as above, and
  // the file `source` names refused by the open.
  static bool OpenForWriting(const std::string& path, const std::optional<os::FileIdentity>& source,
                             File* file, Failure* failure);

  bool IsOpen() const { return handle_.get() != os::kNoHandle; }
  // The system's handle, still owned by the file.
  os::Handle handle() const { return handle_.get(); }

  // What makes the file itself when it was opened for reading and is a
  // regular file (what a destination is checked against); none otherwise.
  const std::optional<os::FileIdentity>& identity() const { return identity_; }

  // The size and the last change of a regular file, to tell whether it
  // changed between two looks; a failure for anything else. The first look
  // after opening for reading is the one the open took: the file is not
  // asked again what it was just asked.
  struct Version {
    std::uint64_t size = 0;
    std::uint64_t changed = 0;
    bool operator==(const Version&) const = default;
  };
  bool LookUpVersion(Version* version, Failure* failure);

  // Reads up to `size` bytes at the file's position; `*got` is 0 at the end.
  bool Read(void* buffer, std::size_t size, std::size_t* got, Failure* failure) override;

  // Reads up to `size` bytes at `offset`; the file's position stays where
  // it was. `*got` is 0 at or past the end.
  bool ReadAt(std::uint64_t offset, void* buffer, std::size_t size, std::size_t* got,
              Failure* failure);

  // Writes all `size` bytes; a failure on any error (a full disk included).
  bool Write(const void* data, std::size_t size, Failure* failure) override;

  // Closes the file; a failure when the system reports an error on closing.
  // The file is closed either way.
  bool Close(Failure* failure) override;

 private:
  // Starts reading the file `facts` describe: refused when it must be a
  // regular file and is not (or stands in for a closed standard stream).
  bool BeginReading(const os::FileFacts& facts, Accept accept, Failure* failure);
  // False, with the refusal "is not open", once the file is closed.
  bool Usable(Failure* failure) const;

  os::OwnedHandle handle_;
  std::optional<os::FileIdentity> identity_;
  std::optional<Version> opened_;  // the open's look, until LookUpVersion takes it
};

}  // namespace trelmox::platform
