// The replace protocol, written once over the primitives of os_files.h.

#include "platform/replace_file.h"

#include <utility>

namespace trelmox::platform {
namespace {

thread_local std::string t_lastFailure;

}  // namespace

const std::string& LastReplaceFailure() { return t_lastFailure; }

void ForgetLastReplaceFailure() { t_lastFailure.clear(); }

FileReplacement::~FileReplacement() { Abandon(); }

bool FileReplacement::Begin(const std::string& path) {
  Abandon();
  os::NativeName native;
  if (!os::NativeFromAnsi(path, &native)) return Fail("the name has no form the system can use");
  return BeginNative(native);
}

bool FileReplacement::Begin(const WideString& path) {
  Abandon();
  os::NativeName native;
  if (!os::NativeFromWide(path, &native)) return Fail("the name has no form the system can use");
  return BeginNative(native);
}

bool FileReplacement::BeginNative(const os::NativeName& path) {
  failure_.clear();
  failureValue_ = platform::Failure();
  t_lastFailure.clear();
  os::Failure failure;
  if (!os::ResolvePlace(path, &place_, &failure)) return Fail(failure);
  os::FileFacts old;
  if (!os::LookUpPlace(place_, &old, &failure)) return Fail(failure);
  if (old.kind == os::FileKind::kFolder) return Fail("is a folder");
  if (old.kind == os::FileKind::kOther) return Fail("is not a regular file");
  const bool replacing = old.kind == os::FileKind::kRegular;
  if (replacing && !os::HoldForReplacing(place_, &hold_, &failure)) return Fail(failure);
  if (!os::CreateNewBeside(place_, &file_, &failure)) return Fail(failure);
  if (replacing && !os::CarryOver(file_.handle, old, &failure)) return Fail(failure);
  writing_ = true;
  return true;
}

bool FileReplacement::Write(const void* data, std::size_t size) {
  if (!writing_) return false;
  os::Failure failure;
  if (!os::WriteAll(file_.handle, data, size, &failure)) return Fail(failure);
  return true;
}

bool FileReplacement::Commit() {
  if (!writing_) {
    Abandon();
    if (failure_.empty()) {
      failure_ = "nothing to replace with";
      failureValue_ = platform::Failure{0, "nothing to replace with"};
    }
    return false;
  }
  os::Failure failure;
  // The content reaches the disk before the name points at it.
  if (!os::SyncFile(file_.handle, &failure)) return Fail(failure);
  if (!os::Publish(&file_, place_, &hold_, &failure)) return Fail(failure);
  writing_ = false;
  const bool synced = os::SyncFolder(place_, file_.handle, &failure);
  const os::Handle published = std::exchange(file_.handle, os::kNoHandle);
  os::Failure closing;
  const bool closed = published == os::kNoHandle || os::CloseHandle(published, &closing);
  ReleaseHold();
  place_ = os::Place();
  if (!synced) return Fail(failure);
  if (!closed) return Fail(closing);
  return true;
}

void FileReplacement::Abandon() {
  writing_ = false;
  if (file_.handle != os::kNoHandle || !file_.temporaryName.empty()) os::DiscardNew(&file_, place_);
  ReleaseHold();
  place_ = os::Place();
}

void FileReplacement::ReleaseHold() {
  if (hold_ == os::kNoHandle) return;
  os::Failure ignored;
  os::CloseHandle(std::exchange(hold_, os::kNoHandle), &ignored);
}

bool FileReplacement::Fail(const os::Failure& failure) {
  const std::string words = os::Describe(failure);
  Abandon();
  failure_ = words;
  failureValue_ = failure;
  t_lastFailure = words;
  return false;
}

bool FileReplacement::Fail(const char* words) {
  os::Failure failure;
  failure.words = words;
  return Fail(failure);
}

}  // namespace trelmox::platform
