#pragma once
// Files as the store's source and sink (IPlaylistSource, IPlaylistSink):
// what a conversion hands the store it decodes from and encodes into, and
// what a load or save by path opens itself.

#include <cstdint>
#include <optional>
#include <string>

#include "platform/failure.h"
#include "platform/file.h"
#include "platform/replace_file.h"
#include "playlist/playlist_store.h"

namespace trelmox {

// A ".vorn" file open for reading, a regular file only, held against
// writers while open (platform::File).
class FileSource final : public IPlaylistSource {
 public:
  bool Open(const std::string& path, platform::Failure* failure);
  // The file's identity, what the destination is checked against.
  const std::optional<platform::os::FileIdentity>& identity() const { return file_.identity(); }

  HRESULT STDMETHODCALLTYPE GetVersion(std::uint64_t* size, std::uint64_t* changed) override;
  HRESULT STDMETHODCALLTYPE ReadAt(std::uint64_t offset, void* buffer, std::uint32_t size,
                                   std::uint32_t* got) override;

 private:
  platform::File file_;
};

// The new content of a file being replaced (platform/replace_file.h), which
// the caller begins and commits or gives up itself.
class ReplacementSink final : public IPlaylistSink {
 public:
  explicit ReplacementSink(platform::FileReplacement& replacement) : replacement_(replacement) {}

  HRESULT STDMETHODCALLTYPE Write(const void* data, std::uint32_t size) override;
  HRESULT STDMETHODCALLTYPE WriteAt(std::uint64_t offset, const void* data,
                                    std::uint32_t size) override;

  // Whether a Write or WriteAt failed, and why the last one did: the file
  // layer's reason, which the result the store gets may not carry whole.
  bool failed() const { return failed_; }
  const platform::Failure& failure() const { return failure_; }

 private:
  HRESULT Failed();

  platform::FileReplacement& replacement_;
  platform::Failure failure_;
  bool failed_ = false;
};

}  // namespace trelmox
