#pragma once
// The one way a regular file is written: the whole new content goes to a new
// file beside the destination, reaches the disk, takes over the old file's
// permissions (os::CarryOver; each system's source says which), and
// replaces the old file in one step; then the folder's new entry reaches the
// disk too. Until Commit succeeds the destination keeps its old bytes, and a
// replacement given up or destroyed before that leaves nothing behind.
//
// The destination's links are followed to the file they name (on POSIX a
// dangling link names the file to create, so the link stays a link). A
// destination that exists and is not a regular file is refused, as is one
// that another program reads or writes (its hold), that the user may not
// write, or that is the caller's source (by its identity, whatever its
// name): when replacing begins, at the last look before the new file takes
// the place, and, where the file system exchanges names (new_file.h), in
// what the new file displaced. Replacing breaks hard links: the other names
// keep the old content.
//
// Every step that fails says why in `*failure` and gives the replacement up.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/failure.h"
#include "platform/new_file.h"
#include "platform/os/files.h"
#include "platform/stream/byte_stream.h"

namespace trelmox::platform {

// A byte sink too, for a text written whole: closing it commits.
class FileReplacement final : public ByteSink {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement() override;

  // Starts replacing `path` (path text, codepage.h), never by the file
  // `source` names (none: std::nullopt). False, with nothing created, when
  // it cannot.
  bool Begin(const std::string& path, const std::optional<os::FileIdentity>& source,
             Failure* failure);

  // Appends to the new content.
  bool Write(const void* data, std::size_t size, Failure* failure) override;

  // Writes over new content already written, at `offset`.
  bool WriteAt(std::uint64_t offset, const void* data, std::size_t size, Failure* failure);

  // Puts the new content in place. False, and the destination untouched, on
  // any error, except that a failed sync of the folder or close of the new
  // file after the replace reports false with the new content in place.
  bool Commit(Failure* failure);
  bool Close(Failure* failure) override { return Commit(failure); }

  // Gives up: the destination keeps its old bytes, nothing is left behind.
  void Abandon();

 private:
  // False, with the refusal "is not being replaced", unless a new content
  // is being written.
  bool Writing(Failure* failure) const;
  // Gives the replacement up; always false.
  bool Fail();

  os::Place place_;
  std::optional<os::FileIdentity> source_;
  NewFile new_;
  os::OwnedHandle hold_;
  bool writing_ = false;
  std::uint64_t unsynced_ = 0;  // bytes appended since the writing last started
};

}  // namespace trelmox::platform
