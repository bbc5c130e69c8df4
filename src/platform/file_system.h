#pragma once
// The operating system's files, behind a few operations with one-line
// contracts. file_system_posix.cpp implements them on POSIX (through the
// system-call table of posix_calls.h, which tests replace to inject faults).
//
// Paths come in two forms: narrow, in the ANSI code page, as the command line
// gives them; and UTF-16, as the playlist component receives them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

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

  bool is_open() const { return handle_ >= 0; }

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
  friend class AtomicFileWriter;  // adopts the temporary file it creates

  std::intptr_t handle_ = -1;
};

// Replaces a file as one step: the new content goes to a temporary file
// beside the destination, reaches the disk, and is renamed over the
// destination. Until Commit succeeds the destination keeps its old bytes; a
// writer destroyed without a successful Commit removes its temporary file.
class AtomicFileWriter {
 public:
  AtomicFileWriter() = default;
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
  ~AtomicFileWriter();

  // Creates the temporary file beside `path`; false when it cannot.
  bool Begin(const WideString& path);
  // Appends to the temporary file; false on any error.
  bool Write(const void* data, std::size_t size);
  // Syncs and closes the temporary file, renames it over the destination and
  // syncs the folder. False (and the destination untouched) on any error,
  // except that a failed sync of the folder after the rename reports false
  // with the new content already in place.
  bool Commit();

 private:
  void Abandon();

#ifdef _WIN32
  using NativePath = WideString;  // Windows names files in UTF-16
#else
  using NativePath = std::string;
#endif
  File temp_;
  NativePath temp_path_;
  NativePath final_path_;
  bool failed_ = false;
};

// The same on every system: only opening, closing and committing differ.
inline File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

inline File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (is_open()) Close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

inline File::~File() {
  if (is_open()) Close();
}

inline bool AtomicFileWriter::Write(const void* data, std::size_t size) {
  if (failed_ || !temp_.is_open()) return false;
  if (!temp_.Write(data, size)) failed_ = true;
  return !failed_;
}

}  // namespace trelmox::platform
