// Files on Windows: the share modes of one process's own opens, standard
// output, and the words of each failure. What every system shares is in
// ../file_shared_test.cpp.

#include "platform/file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/codepage.h"
#include "platform/replace_file.h"
#include "support/file_shortcuts.h"
#include "support/temp_dir.h"
#include "support/wide_path.h"

namespace trelmox::platform {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

using testing::Wide;

using testing::Close;
using testing::OpenForReading;
using testing::OpenForWriting;
using testing::Write;

// Each open holds by its own share mode, so a writer stays out while any
// reader is left, even when the readers are this process's own (on POSIX
// a process's holds go with its first close).
TEST(FileShareModes, AWriterStaysOutWhileAnyReaderIsLeft) {
  TempDir dir;
  const std::string path = dir.File("list.csv");
  WriteBytes(path, "old content");
  File first;
  File second;
  ASSERT_TRUE(OpenForReading(path, &first));
  ASSERT_TRUE(OpenForReading(path, &second));
  File writer;
  EXPECT_FALSE(OpenForWriting(path, &writer));
  ASSERT_TRUE(Close(first));
  EXPECT_FALSE(OpenForWriting(path, &writer));
  ASSERT_TRUE(Close(second));
  EXPECT_EQ(ReadBytes(path), "old content");
  EXPECT_TRUE(OpenForWriting(path, &writer));
}

TEST(FileData, StandardOutputIsWrittenWhereItGoes) {
  TempDir dir;
  const std::string path = dir.File("out.txt");
  const HANDLE target = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(target, INVALID_HANDLE_VALUE);
  const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  ASSERT_TRUE(SetStdHandle(STD_OUTPUT_HANDLE, target));
  os::Handle handle = os::kNoHandle;
  Failure failure;
  const bool opened = os::DuplicateStandard(os::Standard::kOutput, &handle, &failure);
  File out(handle);
  const bool written = opened && out.Write("a\nb", 3, &failure) && out.Close(&failure);
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  CloseHandle(target);
  ASSERT_TRUE(written) << Describe(failure);
  EXPECT_EQ(ReadBytes(path), "a\nb");  // bytes as given: no console translation
}

bool IsWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The words of a system error as the system gives them.
std::string SystemWords(DWORD code) { return Describe(Failure{static_cast<long>(code)}); }

// Why a file cannot be opened or replaced: the system's words for its own
// errors (FormatMessage), the tool's for what it refuses itself.
TEST(FileFailuresWin, EachFailureSaysWhy) {
  TempDir dir;
  const std::string held = dir.File("held.vorn");
  const std::string readOnly = dir.File("read-only.vorn");
  WriteBytes(readOnly, "kept");
  ASSERT_TRUE(SetFileAttributesW(Wide(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));
  File holder;
  ASSERT_TRUE(OpenForWriting(held, &holder));
  ASSERT_TRUE(Write(holder, "held"));
  struct Case {
    const char* what;
    std::string path;
    bool replacing;
    DWORD code;
    const char* words;  // the tool's, or null for the system's
  };
  // A drive that does not exist is a missing path to Windows, a missing file
  // to Wine: either way the system's words for it.
  const DWORD missingDrive = IsWine() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
  const Case cases[] = {
      {"missing file", dir.File("missing.vorn"), false, ERROR_FILE_NOT_FOUND, nullptr},
      {"missing folder", "C:\\nosuchdir\\x.vorn", false, ERROR_PATH_NOT_FOUND, nullptr},
      {"missing folder", "C:\\nosuchdir\\x.vorn", true, ERROR_PATH_NOT_FOUND, nullptr},
      {"missing drive", "Q:\\x.vorn", false, missingDrive, nullptr},
      {"missing drive", "Q:\\x.vorn", true, missingDrive, nullptr},
      {"read-only", readOnly, true, ERROR_ACCESS_DENIED, "is read-only"},
      {"folder", dir.path(), false, ERROR_ACCESS_DENIED, "is a folder"},
      {"folder", dir.path(), true, 0, "is a folder"},
      {"held", held, false, ERROR_SHARING_VIOLATION, "is in use by another program"},
      {"held", held, true, ERROR_SHARING_VIOLATION, "is in use by another program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.replacing ? ", replacing" : ", reading"));
    Failure failure;
    File file;
    FileReplacement replacement;
    const bool done = c.replacing ? replacement.Begin(c.path, std::nullopt, &failure)
                                  : File::OpenForReading(c.path, File::Accept::kAnyKind, &file, &failure);
    EXPECT_FALSE(done);
    EXPECT_EQ(failure.code, static_cast<long>(c.code)) << Describe(failure);
    if (c.words != nullptr) {
      EXPECT_EQ(Describe(failure), c.words);
    } else {
      EXPECT_EQ(failure.refusal, Refusal::kNone);
      EXPECT_EQ(Describe(failure), SystemWords(c.code));
      EXPECT_EQ(Describe(failure).find("system error"), std::string::npos) << Describe(failure);
    }
  }
  ASSERT_TRUE(Close(holder));
  ASSERT_TRUE(SetFileAttributesW(Wide(readOnly).c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(ReadBytes(held), "held");
  EXPECT_EQ(ReadBytes(readOnly), "kept");
}

}  // namespace
}  // namespace trelmox::platform
