/*
 * Replaces each Windows call in the platform call table with a wrapper that first counts the call
 * and checks the fault plans, then either returns that call's own failure value with the planned
 * error set or forwards to the real call. The constructor installs kInjectingCalls through scope_
 * and creates the single shared State behind g_state. The wrappers and the injector's methods all
 * read that pointer, so they may only run while an injector exists. A name is looked up only when
 * some plan for the same kind asks for one. A handle's name comes from the real table, so that
 * lookup is neither counted nor failed.
 */
#include "support/fault_injector_win.h"

#include <string_view>
#include <vector>

#include "support/fault_plans.h"

namespace trelmox::testing {
namespace {

using platform::RealWinCalls;
using platform::WinCalls;

// The size of the counts array and of the names table; kCount follows the last real kind.
constexpr int kKinds = static_cast<int>(WinCall::kCount);

// What is known of a call as it is made.
struct CallFacts {
  WinCall call;
  HANDLE handle = nullptr;         // the handle it works on, or null
  const wchar_t* path = nullptr;   // the path it names, or null
  // -1 for calls that take no information class; a plan's -1 matches any value here.
  int informationClass = -1;
};

using Plan = FaultPlan<WinCallMatch, DWORD>;

struct State {
  // Indexed by the WinCall value; a call is counted whether or not it fails.
  int calls[kKinds] = {};
  std::vector<Plan> plans;
  // When nonzero, Write passes at most this many bytes to the real call.
  DWORD writeLimit = 0;  // 0: no limit
};

// Owned by the live WinFaultInjector; null when none exists.
State* g_state = nullptr;

// Trailing separators are dropped, but a lone one is kept. For example, L"dir\\list.vorn\\" gives
// L"list.vorn", and a path with no separator comes back whole.
std::wstring LastName(std::wstring_view path) {
  while (path.size() > 1 && (path.back() == L'\\' || path.back() == L'/')) path.remove_suffix(1);
  const std::size_t separator = path.find_last_of(L"\\/");
  return std::wstring(separator == std::wstring_view::npos ? path : path.substr(separator + 1));
}

// The last name of the path the call names, or of the file its handle is
// open on (asked of the real system, outside the table).
std::wstring NameOf(const CallFacts& facts) {
  if (facts.path != nullptr) return LastName(facts.path);
  if (facts.handle == nullptr) return {};
  // Room for MAX_PATH * 4 wide characters.
  wchar_t name[MAX_PATH * 4];
  const DWORD length = RealWinCalls().getFinalPathName(facts.handle, name, MAX_PATH * 4,
                                                       FILE_NAME_OPENED | VOLUME_NAME_NONE);
  // On failure GetFinalPathNameByHandle returns 0, and when the buffer is too small it returns the
  // size it needs. Both give an empty name, which a plan naming a file never matches.
  if (length == 0 || length >= MAX_PATH * 4) return {};
  return LastName(std::wstring_view(name, length));
}

// An empty plan name and a class of -1 act as wildcards. A plan asking for a class never matches a
// call made with -1.
bool Matches(const WinCallMatch& match, const CallFacts& facts, const std::wstring& name) {
  return match.call == facts.call && (match.name.empty() || match.name == name) &&
         (match.informationClass < 0 || match.informationClass == facts.informationClass);
}

// Counts the call and answers true (with the error set) when it is to fail.
bool Fails(const CallFacts& facts) {
  State& state = *g_state;
  // Counted before any plan is checked, so Count includes failed calls.
  ++state.calls[static_cast<int>(facts.call)];
  std::wstring name;
  // The name is resolved at most once per call, and only if some plan of this kind names a file.
  // This spares a real GetFinalPathNameByHandle on every handle call.
  for (const Plan& plan : state.plans) {
    if (plan.match.call == facts.call && !plan.match.name.empty()) {
      name = NameOf(facts);
      break;
    }
  }
  const auto matches = [&](const WinCallMatch& match) { return Matches(match, facts, name); };
  DWORD error = 0;
  // Every matching plan advances its count, even after an earlier plan has already decided.
  const bool fails = PlannedFailure(state.plans, matches, &error);
  // The error is set only on a planned failure; otherwise the real call sets its own.
  if (fails) SetLastError(error);
  return fails;
}

// Used by handle calls; the handle's file supplies the name a plan may match.
bool FailsOn(WinCall call, HANDLE handle, int informationClass = -1) {
  return Fails({.call = call, .handle = handle, .informationClass = informationClass});
}
bool FailsAt(WinCall call, const wchar_t* path) { return Fails({.call = call, .path = path}); }

DWORD WINAPI FullPathName(LPCWSTR path, DWORD size, LPWSTR buffer, LPWSTR* part) {
  return FailsAt(WinCall::kFullPathName, path)
             ? 0
             : RealWinCalls().getFullPathName(path, size, buffer, part);
}
HANDLE WINAPI OpenOrCreate(LPCWSTR path, DWORD access, DWORD share,
                           LPSECURITY_ATTRIBUTES security, DWORD disposition, DWORD flags,
                           HANDLE model) {
  // INVALID_HANDLE_VALUE is what CreateFile returns on failure.
  if (FailsAt(WinCall::kCreateFile, path)) return INVALID_HANDLE_VALUE;
  return RealWinCalls().createFile(path, access, share, security, disposition, flags, model);
}
BOOL WINAPI Close(HANDLE handle) {
  // The decision is taken first, then the planned error is saved. The handle is really closed
  // either way so it is not left open, and the planned error is restored afterwards because the
  // real close may overwrite it.
  const bool fails = FailsOn(WinCall::kCloseHandle, handle);
  const DWORD error = GetLastError();
  const BOOL closed = RealWinCalls().closeHandle(handle);
  if (!fails) return closed;
  SetLastError(error);
  return FALSE;
}
BOOL WINAPI Read(HANDLE handle, LPVOID buffer, DWORD size, LPDWORD got, LPOVERLAPPED at) {
  if (FailsOn(WinCall::kReadFile, handle)) return FALSE;
  return RealWinCalls().readFile(handle, buffer, size, got, at);
}
BOOL WINAPI Write(HANDLE handle, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED at) {
  if (FailsOn(WinCall::kWriteFile, handle)) return FALSE;
  // Forces a short write: with a limit of 4, a write of 10 bytes reaches the system as 4, and the
  // real call reports 4 written.
  if (g_state->writeLimit != 0 && size > g_state->writeLimit) size = g_state->writeLimit;
  return RealWinCalls().writeFile(handle, data, size, written, at);
}
BOOL WINAPI SetPointer(HANDLE handle, LARGE_INTEGER distance, PLARGE_INTEGER position,
                       DWORD method) {
  if (FailsOn(WinCall::kSetFilePointer, handle)) return FALSE;
  return RealWinCalls().setFilePointer(handle, distance, position, method);
}
BOOL WINAPI SetEnd(HANDLE handle) {
  return FailsOn(WinCall::kSetEndOfFile, handle) ? FALSE : RealWinCalls().setEndOfFile(handle);
}
BOOL WINAPI Flush(HANDLE handle) {
  return FailsOn(WinCall::kFlushFileBuffers, handle) ? FALSE
                                                     : RealWinCalls().flushFileBuffers(handle);
}
DWORD WINAPI FileType(HANDLE handle) {
  // FILE_TYPE_UNKNOWN is GetFileType's failure value.
  return FailsOn(WinCall::kFileType, handle) ? DWORD{FILE_TYPE_UNKNOWN}
                                             : RealWinCalls().getFileType(handle);
}
BOOL WINAPI Information(HANDLE handle, LPBY_HANDLE_FILE_INFORMATION info) {
  if (FailsOn(WinCall::kFileInformation, handle)) return FALSE;
  return RealWinCalls().getFileInformation(handle, info);
}
BOOL WINAPI InformationEx(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                          DWORD size) {
  // The class asked for is passed on so that a plan can target one information class.
  if (FailsOn(WinCall::kFileInformationEx, handle, kind)) return FALSE;
  return RealWinCalls().getFileInformationEx(handle, kind, info, size);
}
BOOL WINAPI SetInformation(HANDLE handle, FILE_INFO_BY_HANDLE_CLASS kind, LPVOID info,
                           DWORD size) {
  if (FailsOn(WinCall::kSetFileInformation, handle, kind)) return FALSE;
  return RealWinCalls().setFileInformation(handle, kind, info, size);
}
DWORD WINAPI FinalPathName(HANDLE handle, LPWSTR buffer, DWORD size, DWORD form) {
  if (FailsOn(WinCall::kFinalPathName, handle)) return 0;
  return RealWinCalls().getFinalPathName(handle, buffer, size, form);
}
DWORD WINAPI Attributes(LPCWSTR path) {
  return FailsAt(WinCall::kFileAttributes, path) ? INVALID_FILE_ATTRIBUTES
                                                 : RealWinCalls().getFileAttributes(path);
}
BOOL WINAPI Security(LPCWSTR path, SECURITY_INFORMATION asked, PSECURITY_DESCRIPTOR descriptor,
                     DWORD size, LPDWORD needed) {
  if (FailsAt(WinCall::kFileSecurity, path)) return FALSE;
  return RealWinCalls().getFileSecurity(path, asked, descriptor, size, needed);
}
BOOL WINAPI Move(LPCWSTR from, LPCWSTR to, DWORD flags) {
  // Only the source path is matched, never the destination.
  return FailsAt(WinCall::kMoveFile, from) ? FALSE : RealWinCalls().moveFile(from, to, flags);
}
BOOL WINAPI Delete(LPCWSTR path) {
  return FailsAt(WinCall::kDeleteFile, path) ? FALSE : RealWinCalls().deleteFile(path);
}
HANDLE WINAPI NewMutex(LPSECURITY_ATTRIBUTES security, BOOL owned, LPCWSTR name) {
  // Mutex calls carry neither path nor handle, so their name is empty and a plan naming a file
  // never matches them.
  if (Fails({.call = WinCall::kCreateMutex})) return nullptr;
  return RealWinCalls().createMutex(security, owned, name);
}
HANDLE WINAPI ExistingMutex(DWORD access, BOOL inherit, LPCWSTR name) {
  if (Fails({.call = WinCall::kOpenMutex})) return nullptr;
  return RealWinCalls().openMutex(access, inherit, name);
}
HANDLE WINAPI StdHandle(DWORD which) {
  // INVALID_HANDLE_VALUE is GetStdHandle's failure value.
  return Fails({.call = WinCall::kStdHandle}) ? INVALID_HANDLE_VALUE
                                              : RealWinCalls().getStdHandle(which);
}
BOOL WINAPI Duplicate(HANDLE fromProcess, HANDLE from, HANDLE toProcess, LPHANDLE to,
                      DWORD access, BOOL inherit, DWORD options) {
  // Matched on the source handle's file.
  if (FailsOn(WinCall::kDuplicateHandle, from)) return FALSE;
  return RealWinCalls().duplicateHandle(fromProcess, from, toProcess, to, access, inherit,
                                        options);
}
// The real sleep is never reached, so this returns at once; a planned failure only sets the last
// error.
VOID WINAPI Pause(DWORD) { Fails({.call = WinCall::kSleep}); }

// The table the constructor installs; C++ requires the designated members in the declaration order
// of WinCalls.
constexpr WinCalls kInjectingCalls = {
    .getFullPathName = FullPathName,
    .createFile = OpenOrCreate,
    .closeHandle = Close,
    .readFile = Read,
    .writeFile = Write,
    .setFilePointer = SetPointer,
    .setEndOfFile = SetEnd,
    .flushFileBuffers = Flush,
    .getFileType = FileType,
    .getFileInformation = Information,
    .getFileInformationEx = InformationEx,
    .setFileInformation = SetInformation,
    .getFinalPathName = FinalPathName,
    .getFileAttributes = Attributes,
    .getFileSecurity = Security,
    .moveFile = Move,
    .deleteFile = Delete,
    .createMutex = NewMutex,
    .openMutex = ExistingMutex,
    .getStdHandle = StdHandle,
    .duplicateHandle = Duplicate,
    .sleep = Pause,
};

}  // namespace

const char* WinCallName(WinCall call) {
  // Indexed by WinCall value, so the order must follow the enum; kCount is not a valid index.
  static constexpr const char* kNames[kKinds] = {
      "GetFullPathName", "CreateFile", "CloseHandle", "ReadFile", "WriteFile",
      "SetFilePointerEx", "SetEndOfFile", "FlushFileBuffers", "GetFileType",
      "GetFileInformationByHandle", "GetFileInformationByHandleEx",
      "SetFileInformationByHandle", "GetFinalPathNameByHandle", "GetFileAttributes",
      "GetFileSecurity", "MoveFileEx", "DeleteFile", "CreateMutex", "OpenMutex",
      "GetStdHandle", "DuplicateHandle", "Sleep"};
  return kNames[static_cast<int>(call)];
}

// scope_ installs the table, then a fresh State starts all counts at zero with no plans and no
// write limit.
WinFaultInjector::WinFaultInjector() : scope_(kInjectingCalls) { g_state = new State(); }

// The state is freed here, and scope_ restores the previous table afterwards, since members are
// destroyed after the body.
WinFaultInjector::~WinFaultInjector() {
  delete g_state;
  g_state = nullptr;
}

void WinFaultInjector::FailNth(const WinCallMatch& match, int n, DWORD error) {
  // The plan starts with matched at 0, so n counts from now: 1 is the next matching call. Plans
  // added earlier are checked first and decide.
  g_state->plans.push_back({match, n, error, 0});
}

void WinFaultInjector::FailAlways(const WinCallMatch& match, DWORD error) {
  // failAt 0 makes every matching call fail.
  g_state->plans.push_back({match, 0, error, 0});
}

// 0 removes the limit.
void WinFaultInjector::LimitWrites(DWORD bytes) { g_state->writeLimit = bytes; }

int WinFaultInjector::Count(WinCall call) const {
  return g_state->calls[static_cast<int>(call)];
}

}  // namespace trelmox::testing
