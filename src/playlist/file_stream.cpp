/*
 * Passes the store's reads and writes to the file layer (platform::File,
 * platform::FileReplacement) and turns each failure into an HRESULT through
 * store_result::FromFailure. ReplacementSink keeps the file layer's Failure and a flag, so its
 * caller can read the full reason after a save that the store saw only as an HRESULT.
 */
#include "playlist/file_stream.h"

#include "playlist/store_results.h"

namespace trelmox {

using platform::Failure;
using platform::File;

bool FileSource::Open(const std::string& path, Failure* failure) {
  return File::OpenForReading(path, File::Accept::kRegularOnly, &file_, failure);
}

HRESULT FileSource::GetVersion(std::uint64_t* size, std::uint64_t* changed) {
  Failure failure;
  File::Version version;
  if (!file_.LookUpVersion(&version, &failure)) return store_result::FromFailure(failure);
  *size = version.size;
  *changed = version.changed;
  return S_OK;
}

HRESULT FileSource::ReadAt(std::uint64_t offset, void* buffer, std::uint32_t size,
                           std::uint32_t* got) {
  Failure failure;
  std::size_t read = 0;
  // The byte count is passed back even when the read fails.
  const bool done = file_.ReadAt(offset, buffer, size, &read, &failure);
  *got = static_cast<std::uint32_t>(read);
  return done ? S_OK : store_result::FromFailure(failure);
}

HRESULT ReplacementSink::Write(const void* data, std::uint32_t size) {
  return replacement_.Write(data, size, &failure_) ? S_OK : Failed();
}

HRESULT ReplacementSink::WriteAt(std::uint64_t offset, const void* data, std::uint32_t size) {
  return replacement_.WriteAt(offset, data, size, &failure_) ? S_OK : Failed();
}

HRESULT ReplacementSink::Failed() {
  // Never cleared, so failed() stays true after a later write succeeds.
  failed_ = true;
  return store_result::FromFailure(failure_);
}

}  // namespace trelmox
