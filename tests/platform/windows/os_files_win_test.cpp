// Names and identities on Windows: the "\\?\" form of long paths, the names
// Windows takes for one file ("x.vorn." and "x.vorn" alike), links followed
// to the file they name, and the replace protocol at lengths beyond
// MAX_PATH.

#include <gtest/gtest.h>
#include <windows.h>
#include <sddl.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/destination.h"
#include "platform/file.h"
#include "platform/new_file.h"
#include "platform/os/files.h"
#include "platform/replace_file.h"
#include "support/temp_dir.h"
#include "support/wide_path.h"

namespace trelmox::platform {
namespace {

using testing::Listing;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

using Names = std::vector<std::string>;

using testing::Wide;

os::NativeName Native(const WideString& path) {
  os::NativeName native;
  Failure failure;
  EXPECT_TRUE(os::NativeFromPath(testing::PathText(path), &native, &failure));
  return native;
}

os::FileFacts FactsOf(const std::string& path) {
  os::FileFacts facts;
  Failure failure;
  EXPECT_TRUE(os::LookUpPath(Native(Wide(path)), &facts, &failure)) << Describe(failure);
  return facts;
}

bool Replace(const std::string& path, const std::string& content, Failure* failure) {
  FileReplacement replacement;
  return replacement.Begin(path, std::nullopt, failure) &&
         replacement.Write(content.data(), content.size(), failure) && replacement.Commit(failure);
}

bool Replace(const std::string& path, const std::string& content) {
  Failure failure;
  return Replace(path, content, &failure);
}

// A path of exactly `length` characters: `start`, then folders of 50
// characters, then a last name that fills it up.
WideString PathOfLength(const WideString& start, std::size_t length) {
  WideString path = start;
  while (length - path.size() > 60) path += WideString(49, L'f') + L'\\';
  return path + WideString(length - path.size(), L'n');
}

TEST(LongPathForm, FullNamesTakeThePrefixFromMaxPathOn) {
  const WideString atLimit = PathOfLength(L"C:\\", MAX_PATH);
  const WideString share = PathOfLength(L"\\\\server\\share\\", 300);
  const WideString longFolder = PathOfLength(L"C:\\", 280);
  const WideString longName(300, L'x');
  struct Case {
    WideString path;
    WideString expected;
  };
  const Case cases[] = {
      {L"C:\\music\\list.vorn", L"C:\\music\\list.vorn"},
      // The trailing dot or blank goes, as the system drops it on opening.
      {L"C:\\music\\list.vorn.", L"C:\\music\\list.vorn"},
      {L"C:\\music\\list.vorn ", L"C:\\music\\list.vorn"},
      {L"C:/music/old/../list.vorn", L"C:\\music\\list.vorn"},
      {PathOfLength(L"C:\\", MAX_PATH - 1), PathOfLength(L"C:\\", MAX_PATH - 1)},
      {atLimit, L"\\\\?\\" + atLimit},
      // Long only before ".." is resolved: short enough as it is.
      {L"C:\\music\\" + longName + L"\\..\\list.vorn", L"C:\\music\\list.vorn"},
      {longFolder + L"\\sub\\.\\list.vorn.", L"\\\\?\\" + longFolder + L"\\sub\\list.vorn"},
      {L"\\\\server\\share\\list.vorn", L"\\\\server\\share\\list.vorn"},
      {share, L"\\\\?\\UNC\\" + share.substr(2)},
      {L"\\\\?\\" + atLimit, L"\\\\?\\" + atLimit},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Native(c.path), c.expected) << "a path of " << c.path.size() << " characters";
  }
}

TEST(LongPathForm, RelativePathsStartAtTheCurrentFolder) {
  wchar_t current[MAX_PATH];
  const DWORD length = GetCurrentDirectoryW(MAX_PATH, current);
  ASSERT_GT(length, 0u);
  WideString expected(current, length);
  if (expected.back() != L'\\') expected += L'\\';
  EXPECT_EQ(Native(L"list.vorn."), expected + L"list.vorn");
}

// Every name Windows takes for one file has that file's identity; another
// file's differs.
TEST(FileIdentityWin, EveryNameOfOneFileIsThatFile) {
  TempDir dir;
  WriteBytes(dir.File("x.vorn"), "playlist");
  WriteBytes(dir.File("other.vorn"), "playlist");
  ASSERT_TRUE(CreateDirectoryW(Wide(dir.File("sub")).c_str(), nullptr));
  ASSERT_TRUE(CreateHardLinkW(Wide(dir.File("h.csv")).c_str(), Wide(dir.File("x.vorn")).c_str(),
                              nullptr));
  const os::FileFacts original = FactsOf(dir.File("x.vorn"));
  ASSERT_EQ(original.kind, os::FileKind::kRegular);
  struct Case {
    const char* name;
    bool same;
  };
  const Case cases[] = {
      {"x.vorn.", true}, {"x.vorn ", true},  {"x.vorn. .", true},     {"X.VORN", true},
      {"h.csv", true},   {"sub/../x.vorn", true}, {"other.vorn", false},
  };
  for (const Case& c : cases) {
    const os::FileFacts facts = FactsOf(dir.File(c.name));
    EXPECT_EQ(facts.kind, os::FileKind::kRegular) << c.name;
    EXPECT_EQ(facts.identity == original.identity, c.same) << c.name;
  }
}

// The export's destination check: "x.vorn." is a text destination by its
// extension, but Windows opens x.vorn for it, so it is refused as the source.
TEST(FileIdentityWin, DestinationThatIsTheSourceUnderAnotherNameIsRefused) {
  TempDir dir;
  const std::string source = dir.File("x.vorn");
  WriteBytes(source, "playlist");
  WriteBytes(dir.File("other.csv"), "text");
  ASSERT_TRUE(CreateHardLinkW(Wide(dir.File("h.csv")).c_str(), Wide(source).c_str(), nullptr));
  File reading;
  Failure opening;
  ASSERT_TRUE(File::OpenForReading(source, File::Accept::kAnyKind, &reading, &opening)) << Describe(opening);
  for (const char* name : {"x.vorn.", "x.vorn ", "h.csv"}) {
    Destination found;
    Failure failure;
    EXPECT_FALSE(InspectDestination(dir.File(name), reading.identity(), &found, &failure)) << name;
    EXPECT_EQ(Describe(failure), "is the same file as the source") << name;
  }
  struct Case {
    const char* name;
    os::FileKind kind;
  };
  for (const Case& c : {Case{"other.csv", os::FileKind::kRegular},
                        Case{"new.csv", os::FileKind::kMissing}}) {
    Destination found;
    found.kind = os::FileKind::kFolder;
    found.isStandardOutput = true;
    Failure failure;
    EXPECT_TRUE(InspectDestination(dir.File(c.name), std::nullopt, &found, &failure))
        << c.name << ": " << Describe(failure);
    EXPECT_EQ(found.kind, c.kind) << c.name;
    EXPECT_FALSE(found.isStandardOutput) << c.name;
  }
  reading.Close(&opening);
  EXPECT_EQ(ReadBytes(source), "playlist");
  EXPECT_EQ(Listing(dir.path()), (Names{"h.csv", "other.csv", "x.vorn"}));
}

// Makes `link` a symbolic link to `target` (relative to the link's folder,
// with backslashes). Windows makes it where the user may (developer mode or
// the privilege); Wine's CreateSymbolicLinkW makes nothing, but Wine follows
// the links of the system below it, which its own ln makes.
bool MakeLink(const std::string& link, const std::string& target) {
  const WideString wideLink = Wide(link);
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  for (const DWORD flags : {kUnprivileged, DWORD{0}}) {
    if (CreateSymbolicLinkW(wideLink.c_str(), Wide(target).c_str(), flags) &&
        GetFileAttributesW(wideLink.c_str()) != INVALID_FILE_ATTRIBUTES) {
      return true;
    }
  }
  using UnixName = char*(CDECL*)(const wchar_t*);
  const auto unixName = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  const wchar_t* const ln = L"Z:\\bin\\ln";
  if (unixName == nullptr || GetFileAttributesW(ln) == INVALID_FILE_ATTRIBUTES) return false;
  char* const unixLink = unixName(wideLink.c_str());
  if (unixLink == nullptr) return false;
  std::string unixTarget = target;
  for (char& c : unixTarget) c = c == '\\' ? '/' : c;
  WideString command = L"ln -s \"" + Wide(unixTarget) + L"\" \"" + Wide(unixLink) + L"\"";
  HeapFree(GetProcessHeap(), 0, unixLink);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(ln, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Wine does not wait for a program of the system below it: the link shows
  // when it is made.
  for (int wait = 0; wait < 500; ++wait) {
    if (GetFileAttributesW(wideLink.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    Sleep(10);
  }
  return false;
}

// MoveFileExW onto a link replaces the link; the replacement goes to the
// file the link names instead, and the link keeps naming it.
TEST(LinksWin, ReplacingThroughALinkReplacesTheFileItNames) {
  TempDir dir;
  ASSERT_TRUE(CreateDirectoryW(Wide(dir.File("music")).c_str(), nullptr));
  const std::string target = dir.File("music/t.vorn");
  WriteBytes(target, "old");
  if (!MakeLink(dir.File("l.vorn"), "music\\t.vorn")) {
    GTEST_SKIP() << "this system lets the user make no symbolic link";
  }
  os::Place place;
  Failure failure;
  ASSERT_TRUE(os::ResolvePlace(Native(Wide(dir.File("l.vorn"))), &place, &failure))
      << Describe(failure);
  EXPECT_EQ(place.name, L"t.vorn");
  EXPECT_EQ(place.folderPath.substr(place.folderPath.size() - 7), L"\\music\\");

  ASSERT_TRUE(Replace(dir.File("l.vorn"), "new content"));
  EXPECT_EQ(ReadBytes(target), "new content");
  EXPECT_EQ(ReadBytes(dir.File("l.vorn")), "new content");
  EXPECT_EQ(Listing(dir.File("music")), Names{"t.vorn"});
  EXPECT_EQ(Listing(dir.path()), (Names{"l.vorn", "music"}));

  // The link is one more name of its file, which is being read.
  File reading;
  ASSERT_TRUE(File::OpenForReading(target, File::Accept::kAnyKind, &reading, &failure)) << Describe(failure);
  Destination found;
  EXPECT_FALSE(InspectDestination(dir.File("l.vorn"), reading.identity(), &found, &failure));
  EXPECT_EQ(Describe(failure), "is the same file as the source");
}

// Folders and files under a full path beyond MAX_PATH, made and removed by
// their "\\?\" names.
class LongFolder {
 public:
  explicit LongFolder(const std::string& base) {
    WideString full = Native(Wide(base));
    while (full.size() < 320) {
      full += L"\\" + WideString(60, L'd');
      folders_.push_back(L"\\\\?\\" + full);
      EXPECT_TRUE(CreateDirectoryW(folders_.back().c_str(), nullptr));
    }
    path_ = base;
    for (std::size_t i = 0; i < folders_.size(); ++i) path_ += "\\" + std::string(60, 'd');
  }
  ~LongFolder() {
    for (const WideString& name : Names()) {
      DeleteFileW((folders_.back() + L"\\" + name).c_str());
    }
    for (auto it = folders_.rbegin(); it != folders_.rend(); ++it) RemoveDirectoryW(it->c_str());
  }
  // The folder as a plain path, without the prefix.
  const std::string& path() const { return path_; }

  std::vector<WideString> Names() const {
    std::vector<WideString> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folders_.back() + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
      const WideString name = found.cFileName;
      if (name != L"." && name != L"..") names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    return names;
  }

 private:
  std::vector<WideString> folders_;
  std::string path_;
};

std::string ReadAll(const std::string& path) {
  File file;
  Failure failure;
  if (!File::OpenForReading(path, File::Accept::kAnyKind, &file, &failure)) {
    return "(cannot be opened: " + Describe(failure) + ")";
  }
  std::string content;
  char piece[64];
  std::size_t got = 0;
  while (file.Read(piece, sizeof piece, &got, &failure) && got > 0) content.append(piece, got);
  return content;
}

TEST(LongPathsWin, FilesBeyondMaxPathAreReplacedReadAndWritten) {
  TempDir dir;
  LongFolder folder(dir.path());
  const std::string playlist = folder.path() + "\\list.vorn";
  ASSERT_GE(playlist.size(), 320u);
  for (const char* content : {"first", "second"}) {  // new, then over the existing file
    Failure failure;
    ASSERT_TRUE(Replace(playlist, std::string(content), &failure))
        << content << ": " << Describe(failure);
  }
  EXPECT_EQ(ReadAll(playlist), "second");
  EXPECT_EQ(ReadAll(playlist + "."), "second");

  const std::string text = folder.path() + "\\list.csv";
  File writer;
  Failure failure;
  ASSERT_TRUE(File::OpenForWriting(text, std::nullopt, &writer, &failure)) << Describe(failure);
  ASSERT_TRUE(writer.Write("text", 4, &failure));
  ASSERT_TRUE(writer.Close(&failure));
  EXPECT_EQ(ReadAll(text), "text");
  EXPECT_EQ(folder.Names(), (std::vector<WideString>{L"list.csv", L"list.vorn"}));
}

// A conversion replacing a file holds it until it is done: a second one, by
// whatever name, is refused and leaves it as the first made it.
TEST(ReplaceWin, SecondReplacementOfOneFileIsRefusedUntilTheFirstEnds) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "old");
  FileReplacement first;
  Failure failure;
  ASSERT_TRUE(first.Begin(path, std::nullopt, &failure)) << Describe(failure);
  ASSERT_TRUE(first.Write("first", 5, &failure));
  for (const char* name : {"list.vorn", "list.vorn.", "LIST.VORN"}) {
    FileReplacement second;
    EXPECT_FALSE(second.Begin(dir.File(name), std::nullopt, &failure)) << name;
    EXPECT_EQ(Describe(failure), "is in use by another program") << name;
  }
  ASSERT_TRUE(first.Commit(&failure)) << Describe(failure);
  EXPECT_EQ(ReadBytes(path), "first");
  EXPECT_TRUE(Replace(path, "second"));
  EXPECT_EQ(ReadBytes(path), "second");
  // A replacement given up lets go too.
  FileReplacement abandoned;
  ASSERT_TRUE(abandoned.Begin(path, std::nullopt, &failure));
  abandoned.Abandon();
  EXPECT_TRUE(Replace(path, "third"));
  EXPECT_EQ(Listing(dir.path()), Names{"list.vorn"});
}

// Ctrl-C (or Ctrl-Break, or the console closing) while a replacement is
// being written removes its new file, and the process then ends as the
// console asked. The test runs itself as the child that is interrupted.
constexpr wchar_t kChildVariable[] = L"TRELMOX_CONSOLE_CHILD_FILE";

BOOL WINAPI IgnoreConsoleEvent(DWORD) { return TRUE; }

TEST(ConsoleEventsWin, InterruptRemovesTheNewFileOfAReplacement) {
  wchar_t childFile[1024];
  if (GetEnvironmentVariableW(kChildVariable, childFile, 1024) > 0) {
    // The child: begins replacing the file, says so, and waits to be stopped.
    RemoveNewFilesOnInterrupt();
    FileReplacement replacement;
    Failure failure;
    const WideString path = childFile;
    if (!replacement.Begin(testing::PathText(path), std::nullopt, &failure) ||
        !replacement.Write("new", 3, &failure)) {
      ExitProcess(2);
    }
    CloseHandle(CreateFileW((path + L".ready").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    Sleep(60000);
    ExitProcess(3);
  }
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "old");
  // The event goes to the processes of the sender's console: a console of
  // the test's own, which the child shares.
  FreeConsole();
  const bool ownConsole = AllocConsole();
  wchar_t self[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
  WideString command = L"\"" + WideString(self) +
                       L"\" --gtest_filter=ConsoleEventsWin.InterruptRemovesTheNewFileOfAReplacement";
  ASSERT_TRUE(SetEnvironmentVariableW(kChildVariable, Wide(path).c_str()));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  const BOOL started = CreateProcessW(self, command.data(), nullptr, nullptr, FALSE,
                                      0, nullptr, nullptr, &startup, &child);
  SetEnvironmentVariableW(kChildVariable, nullptr);
  ASSERT_TRUE(started);
  CloseHandle(child.hThread);
  for (int wait = 0; wait < 2000 && !testing::Exists(path + ".ready"); ++wait) Sleep(10);
  ASSERT_TRUE(testing::Exists(path + ".ready")) << "the child never began its replacement";
  EXPECT_EQ(Listing(dir.path()).size(), 3u);  // the file, the marker and the new file
  // Ctrl-C goes to every process of the console; this one lets it pass.
  SetConsoleCtrlHandler(IgnoreConsoleEvent, TRUE);
  const bool sent = GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0);
  const DWORD ended = sent ? WaitForSingleObject(child.hProcess, 10000) : WAIT_TIMEOUT;
  DWORD status = 0;
  GetExitCodeProcess(child.hProcess, &status);
  if (ended != WAIT_OBJECT_0) TerminateProcess(child.hProcess, 1);
  CloseHandle(child.hProcess);
  SetConsoleCtrlHandler(IgnoreConsoleEvent, FALSE);
  if (ownConsole) FreeConsole();
  if (!sent || ended != WAIT_OBJECT_0) {
    GTEST_SKIP() << "this system delivers no console control event to the child";
  }
  EXPECT_EQ(status, static_cast<DWORD>(STATUS_CONTROL_C_EXIT));
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(Listing(dir.path()), (Names{"list.vorn", "list.vorn.ready"}));
}

// The permissions of `path` in the system's text form ("D:P(A;;FA;;;WD)").
std::string PermissionsOf(const std::string& path) {
  DWORD needed = 0;
  const WideString wide = Wide(path);
  GetFileSecurityW(wide.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  std::vector<unsigned char> descriptor(needed == 0 ? 1 : needed);
  if (!GetFileSecurityW(wide.c_str(), DACL_SECURITY_INFORMATION, descriptor.data(), needed,
                        &needed)) {
    return "(unreadable)";
  }
  char* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorA(
          descriptor.data(), SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    return "(unreadable)";
  }
  const std::string result = text;
  LocalFree(text);
  return result;
}

// A file made private (its permissions cut from its folder's) stays private
// once replaced; one that follows its folder keeps following it.
TEST(ReplaceWin, PermissionsOfTheFileItselfAreCarriedOver) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "old");
  const std::string follower = dir.File("other.vorn");
  WriteBytes(follower, "old");
  const std::string inherited = PermissionsOf(follower);
  PSECURITY_DESCRIPTOR own = nullptr;
  ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:P(A;;FA;;;WD)", SDDL_REVISION_1,
                                                                   &own, nullptr));
  const BOOL set = SetFileSecurityW(Wide(path).c_str(), DACL_SECURITY_INFORMATION, own);
  LocalFree(own);
  ASSERT_TRUE(set);
  if (PermissionsOf(path) != "D:P(A;;FA;;;WD)") {
    GTEST_SKIP() << "this file system keeps no permissions of a file's own (Wine derives them "
                    "from the mode)";
  }
  ASSERT_TRUE(Replace(path, "new"));
  ASSERT_TRUE(Replace(follower, "new"));
  EXPECT_EQ(ReadBytes(path), "new");
  EXPECT_EQ(PermissionsOf(path), "D:P(A;;FA;;;WD)");
  EXPECT_EQ(PermissionsOf(follower), inherited);
}

// While a conversion replaces a file, no other conversion reads it (by any of
// its names): a reader would get bytes that are about to go. Once the
// replacement ends, or is given up, the file reads again.
TEST(ReplaceWin, NoReaderWhileTheFileIsReplaced) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "old");
  Failure failure;
  {
    FileReplacement replacement;
    ASSERT_TRUE(replacement.Begin(path, std::nullopt, &failure)) << Describe(failure);
    ASSERT_TRUE(replacement.Write("new", 3, &failure));
    for (const char* name : {"list.vorn", "LIST.VORN", "list.vorn."}) {
      File reader;
      EXPECT_FALSE(File::OpenForReading(dir.File(name), File::Accept::kAnyKind, &reader, &failure)) << name;
      EXPECT_EQ(Describe(failure), "is in use by another program") << name;
    }
    ASSERT_TRUE(replacement.Commit(&failure)) << Describe(failure);
  }
  EXPECT_EQ(ReadBytes(path), "new");
  FileReplacement abandoned;
  ASSERT_TRUE(abandoned.Begin(path, std::nullopt, &failure));
  abandoned.Abandon();
  File reader;
  EXPECT_TRUE(File::OpenForReading(path, File::Accept::kAnyKind, &reader, &failure)) << Describe(failure);
}

}  // namespace
}  // namespace trelmox::platform
