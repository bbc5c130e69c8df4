// Names and identities on Windows, as the replace protocol and the
// source-is-destination check see them: names the system normalises (a
// trailing dot or blank), hard links, and paths too long for the classic
// limit.

#include "platform/os_files.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/codepage.h"
#include "platform/destination.h"
#include "platform/file_system.h"
#include "platform/replace_file.h"
#include "support/temp_dir.h"

namespace trelmox::platform {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

os::FileIdentity IdentityOf(const std::string& path) {
  os::NativeName native;
  EXPECT_TRUE(os::NativeFromAnsi(path, &native)) << path;
  os::FileFacts facts;
  os::Failure failure;
  EXPECT_TRUE(os::LookUpPath(native, &facts, &failure)) << path;
  EXPECT_EQ(facts.kind, os::FileKind::kRegular) << path;
  return facts.identity;
}

TEST(OsFilesWin, TrailingDotsAndBlanksNameTheSameFile) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "playlist");
  os::NativeName dotted;
  ASSERT_TRUE(os::NativeFromAnsi(path + ".", &dotted));
  EXPECT_EQ(dotted.substr(dotted.size() - 10), L"\\list.vorn");
  EXPECT_EQ(IdentityOf(path + "."), IdentityOf(path));
  EXPECT_EQ(IdentityOf(path + " "), IdentityOf(path));

  // So an export of list.vorn to "list.vorn." (a text path by its
  // extension) is refused instead of emptying its own source.
  for (const std::string& destination : {path + ".", path + " ", path + ". ."}) {
    DestinationKind kind;
    bool isStandardOutput = false;
    std::string reason;
    EXPECT_FALSE(InspectDestination(path, destination, &kind, &isStandardOutput, &reason))
        << destination;
    EXPECT_EQ(reason, "is the same file as the source");
  }
  EXPECT_EQ(ReadBytes(path), "playlist");
}

TEST(OsFilesWin, HardLinksShareTheirIdentity) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "playlist");
  WideString from;
  WideString to;
  ASSERT_TRUE(AnsiToWide(path, &to));
  ASSERT_TRUE(AnsiToWide(dir.File("list.csv"), &from));
  if (!CreateHardLinkW(from.c_str(), to.c_str(), nullptr)) {
    GTEST_SKIP() << "this file system has no hard links";
  }
  EXPECT_EQ(IdentityOf(dir.File("list.csv")), IdentityOf(path));
  WriteBytes(dir.File("other.csv"), "other");
  EXPECT_FALSE(IdentityOf(dir.File("other.csv")) == IdentityOf(path));
}

TEST(OsFilesWin, LongPathsTakeTheExtendedForm) {
  TempDir dir;
  os::NativeName shortName;
  ASSERT_TRUE(os::NativeFromAnsi(dir.File("list.vorn"), &shortName));
  EXPECT_NE(shortName.rfind(L"\\\\?\\", 0), 0u);

  // A chain of folders whose full path is longer than 260 characters.
  std::string deep = dir.path();
  WideString wide;
  while (deep.size() < 400) {
    deep += "\\" + std::string(60, 'd');
    os::NativeName native;
    ASSERT_TRUE(os::NativeFromAnsi(deep, &native));
    ASSERT_TRUE(CreateDirectoryW(native.c_str(), nullptr)) << GetLastError();
  }
  os::NativeName longName;
  ASSERT_TRUE(os::NativeFromAnsi(deep + "\\list.vorn", &longName));
  EXPECT_EQ(longName.rfind(L"\\\\?\\", 0), 0u);

  FileReplacement writer;
  ASSERT_TRUE(writer.Begin(deep + "\\list.vorn")) << writer.Failure();
  ASSERT_TRUE(writer.Write("new", 3));
  ASSERT_TRUE(writer.Commit()) << writer.Failure();
  os::FileFacts facts;
  os::Failure failure;
  ASSERT_TRUE(os::LookUpPath(longName, &facts, &failure));
  EXPECT_EQ(facts.kind, os::FileKind::kRegular);
}

// While its new content is written, an existing file is held: share modes
// keep every other opener out, readers included, in this process too.
TEST(OsFilesWin, AFileBeingReplacedIsHeld) {
  TempDir dir;
  const std::string path = dir.File("out.csv");
  WriteBytes(path, "old");
  FileReplacement writer;
  ASSERT_TRUE(writer.Begin(path)) << writer.Failure();
  ASSERT_TRUE(writer.Write("new", 3));
  File reader;
  EXPECT_FALSE(File::OpenForReading(path, &reader));
  FileReplacement second;
  EXPECT_FALSE(second.Begin(path));
  EXPECT_EQ(second.Failure(), "is in use by another program");
  ASSERT_TRUE(writer.Commit()) << writer.Failure();
  EXPECT_TRUE(File::OpenForReading(path, &reader));
  EXPECT_EQ(ReadBytes(path), "new");
}

}  // namespace
}  // namespace trelmox::platform
