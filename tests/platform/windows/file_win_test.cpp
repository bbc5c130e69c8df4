// Files on Windows: the share modes that keep a writer alone with its file,
// folders and missing files, and bytes passing untranslated.

#include "platform/file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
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
// Reads up to `size` bytes: the count, or -1 on an error.
std::ptrdiff_t Read(File& file, char* buffer, std::size_t size) {
  std::size_t got = 0;
  Failure failure;
  return file.Read(buffer, size, &got, &failure) ? static_cast<std::ptrdiff_t>(got) : -1;
}

TEST(FileShareModes, WriterHoldsTheFileAlone) {
  TempDir dir;
  const std::string path = dir.File("list.csv");
  File writer;
  ASSERT_TRUE(OpenForWriting(path, &writer));
  ASSERT_TRUE(Write(writer, "held"));

  File other;
  EXPECT_FALSE(OpenForReading(path, &other));
  EXPECT_FALSE(OpenForWriting(path, &other));
  EXPECT_FALSE(other.IsOpen());

  ASSERT_TRUE(Close(writer));
  EXPECT_EQ(ReadBytes(path), "held");  // the failed second writer emptied nothing
  EXPECT_TRUE(OpenForReading(path, &other));
}

TEST(FileShareModes, ReadersShareAndKeepWritersOut) {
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
  EXPECT_FALSE(OpenForWriting(path, &writer));  // while any reader stays
  char buffer[32] = {};
  EXPECT_EQ(Read(second, buffer, sizeof buffer), 11);
  EXPECT_EQ(std::string(buffer, 11), "old content");  // not emptied by the refused writers
  ASSERT_TRUE(Close(second));

  ASSERT_TRUE(OpenForWriting(path, &writer));
  ASSERT_TRUE(Close(writer));
  EXPECT_EQ(ReadBytes(path), "");  // a writer that gets in empties the file
}

TEST(FileOpen, FoldersAndMissingFilesFail) {
  TempDir dir;
  File file;
  EXPECT_FALSE(OpenForReading(dir.path(), &file));
  EXPECT_FALSE(OpenForReading(dir.path(), &file));
  EXPECT_FALSE(OpenForWriting(dir.path(), &file));
  EXPECT_FALSE(OpenForReading(dir.File("missing.csv"), &file));
  EXPECT_FALSE(OpenForReading(dir.File("missing.csv"), &file));
  EXPECT_FALSE(OpenForWriting(dir.File("missing/list.csv"), &file));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
  EXPECT_EQ(testing::Listing(dir.path()), std::vector<std::string>{});
}

TEST(FileData, BytesPassUntranslated) {
  TempDir dir;
  const std::string path = dir.File("bytes.bin");
  std::string bytes = "a\r\nb\n\rc\x1a" "d";
  bytes += std::string(1, '\0') + "\xFF";
  File file;
  ASSERT_TRUE(OpenForWriting(path, &file));
  ASSERT_TRUE(Write(file, bytes));
  ASSERT_TRUE(Close(file));
  EXPECT_EQ(ReadBytes(path), bytes);

  ASSERT_TRUE(OpenForReading(path, &file));
  std::uint64_t size = 0;
  Failure failure;
  ASSERT_TRUE(file.Size(&size, &failure));
  EXPECT_EQ(size, bytes.size());
  std::string read;
  char piece[3];
  for (std::ptrdiff_t count; (count = Read(file, piece, sizeof piece)) > 0;) {
    read.append(piece, static_cast<std::size_t>(count));
  }
  EXPECT_EQ(read, bytes);
  EXPECT_EQ(Read(file, piece, sizeof piece), 0);
  EXPECT_TRUE(Close(file));
  EXPECT_FALSE(Close(file));  // already closed
}

TEST(FileData, ReadAtLeavesThePositionAlone) {
  TempDir dir;
  const std::string path = dir.File("digits.bin");
  WriteBytes(path, "0123456789");
  File file;
  ASSERT_TRUE(OpenForReading(path, &file));
  char buffer[16] = {};
  ASSERT_EQ(Read(file, buffer, 2), 2);
  std::size_t got = 0;
  Failure failure;
  ASSERT_TRUE(file.ReadAt(6, buffer, sizeof buffer, &got, &failure)) << Describe(failure);
  EXPECT_EQ(std::string(buffer, got), "6789");
  ASSERT_TRUE(file.ReadAt(1u << 20, buffer, sizeof buffer, &got, &failure)) << Describe(failure);
  EXPECT_EQ(got, 0u);  // past the end
  ASSERT_EQ(Read(file, buffer, sizeof buffer), 8);
  EXPECT_EQ(std::string(buffer, 8), "23456789");
}

TEST(FileData, StandardOutputIsWrittenWhereItGoes) {
  TempDir dir;
  const std::string path = dir.File("out.txt");
  const HANDLE target = CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(target, INVALID_HANDLE_VALUE);
  const HANDLE saved = GetStdHandle(STD_OUTPUT_HANDLE);
  ASSERT_TRUE(SetStdHandle(STD_OUTPUT_HANDLE, target));
  File out;
  Failure failure;
  const bool written = File::OpenStandardOutput(&out, &failure) &&
                       out.Write("a\nb", 3, &failure) && out.Close(&failure);
  SetStdHandle(STD_OUTPUT_HANDLE, saved);
  CloseHandle(target);
  ASSERT_TRUE(written) << Describe(failure);
  EXPECT_EQ(ReadBytes(path), "a\nb");  // bytes as given: no console translation
}

bool IsWine() {
  return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// The words of a system error as the system gives them.
std::string SystemWords(DWORD code) { return Describe({static_cast<long>(code), nullptr}); }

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
    const bool done = c.replacing ? replacement.Begin(c.path, &failure)
                                  : File::OpenForReading(c.path, &file, &failure);
    EXPECT_FALSE(done);
    EXPECT_EQ(failure.code, static_cast<long>(c.code)) << Describe(failure);
    if (c.words != nullptr) {
      EXPECT_EQ(Describe(failure), c.words);
    } else {
      EXPECT_EQ(failure.words, nullptr);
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
