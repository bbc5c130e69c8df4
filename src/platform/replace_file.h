#pragma once
// The one way a regular file is written: the whole new content goes to a new
// file beside the destination, reaches the disk, takes over the old file's
// permission bits, owner and group, and replaces the old file in one step;
// then the folder's new entry reaches the disk too. Until Commit succeeds the
// destination keeps its old bytes, and a replacement given up or destroyed
// before that leaves nothing behind.
//
// The destination's symbolic links are followed to the file they name (a
// dangling link names the file to create, so the link stays a link). A
// destination that exists and is not a regular file is refused, as is one
// that another program reads or writes (its hold), or that the user may not
// write. Replacing breaks hard links: the other names keep the old content.

#include <cstddef>
#include <string>

#include "platform/os_files.h"
#include "platform/wide_char.h"

namespace trelmox::platform {

class FileReplacement {
 public:
  FileReplacement() = default;
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;
  ~FileReplacement();

  // Starts replacing `path` (narrow, in the ANSI code page, or UTF-16).
  // False, with nothing created, when it cannot.
  bool Begin(const std::string& path);
  bool Begin(const WideString& path);

  // Appends to the new content; false on any error.
  bool Write(const void* data, std::size_t size);

  // Puts the new content in place. False, and the destination untouched, on
  // any error, except that a failed sync of the folder after the replace
  // reports false with the new content already in place.
  bool Commit();

  // Gives up: the destination keeps its old bytes, nothing is left behind.
  void Abandon();

  // Why the last step failed, in words ("Permission denied", "is not a
  // regular file"); empty while nothing failed.
  const std::string& Failure() const { return failure_; }
  // The same failure as a value: the system's number, or the tool's words.
  const platform::Failure& FailureValue() const { return failureValue_; }

 private:
  bool BeginNative(const os::NativeName& path);
  bool Fail(const os::Failure& failure);
  bool Fail(const char* words);
  void ReleaseHold();

  os::Place place_;
  os::NewFile file_;
  os::Handle hold_ = os::kNoHandle;
  bool writing_ = false;
  std::string failure_;
  platform::Failure failureValue_;
};

// Why the last replacement on this thread failed, in words; empty when it
// did not. It lets a caller that reaches the replacement only through the
// playlist store's Save say why the save failed.
const std::string& LastReplaceFailure();
// Empties it, so that a failure that never reached a replacement is not
// explained by an earlier one.
void ForgetLastReplaceFailure();

}  // namespace trelmox::platform
