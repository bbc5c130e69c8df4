#pragma once
// The operating system's files, behind a few operations with one-line
// contracts. file_system_posix.cpp implements them on POSIX (through the
// system-call table of posix_calls.h, which tests replace to inject faults),
// file_system_win.cpp on Windows. Holds are advisory on POSIX (record locks
// of the process) and share modes on Windows.
//
// Paths come in two forms: narrow, in the ANSI code page, as the command line
// gives them; and UTF-16, as the playlist component receives them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

#include "platform/replace_file.h"
#include "platform/wide_char.h"

namespace trelmox::platform {

// One open file. Move-only; a file still open when destroyed is closed
// quietly (an error path needs no explicit Close).
class File {
 public:
  File() = default;
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Opens an existing file for reading. Other readers may hold it too; while
  // a writer holds it, opening fails. A folder fails to open.
  static bool OpenForReading(const std::string& path, File* file);
  static bool OpenForReading(const WideString& path, File* file);

  // Opens a file for writing, creating it or emptying it. It is held
  // exclusively: opening fails while any other reader or writer holds it, and
  // an existing file is emptied only once the hold is taken. A folder fails.
  // Pipes and devices (/dev/stdout, /dev/full) open as they are.
  static bool OpenForWriting(const std::string& path, File* file);

  // Standard output as a file of its own, sharing its position and its mode
  // (a shell's ">>" appends): writes go where the process's output goes.
  // Closing it leaves standard output open.
  static bool OpenStandardOutput(File* file);

  bool IsOpen() const { return handle_ >= 0; }

  // The system's descriptor (POSIX) or the runtime's file number (Windows),
  // for positioned reads that this class does not offer itself.
  std::intptr_t NativeHandle() const { return handle_; }

  // Reads up to `size` bytes: the count read, 0 at the end of the file,
  // -1 on a read error.
  std::ptrdiff_t Read(void* buffer, std::size_t size);

  // Writes all `size` bytes; false on any error (a full disk included).
  bool Write(const void* data, std::size_t size);

  // The size of the file in bytes when it is a regular file; false otherwise.
  bool Size(std::uint64_t* size);

  // Closes the file; false when the system reports an error on closing.
  bool Close();

 private:
  std::intptr_t handle_ = -1;
};

// Why the last File operation on this thread that failed did so, in the
// system's words.
const std::string& LastFileFailure();

// The store's save replaces its file through the one replace protocol.
using AtomicFileWriter = FileReplacement;

// The same on every system: only opening, closing and committing differ.
inline File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

inline File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (IsOpen()) Close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

inline File::~File() {
  if (IsOpen()) Close();
}

}  // namespace trelmox::platform
