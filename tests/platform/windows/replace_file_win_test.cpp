// Replacing a file in one step on Windows: the temporary file beside the
// destination, the rename over it, and what a failure leaves.

#include "platform/replace_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/file.h"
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

bool Replace(const WideString& path, const std::string& content, Failure* failure) {
  FileReplacement writer;
  return writer.Begin(testing::PathText(path), failure) && writer.Write(content.data(), content.size(), failure) &&
         writer.Commit(failure);
}

bool Replace(const WideString& path, const std::string& content) {
  Failure failure;
  return Replace(path, content, &failure);
}

TEST(FileReplacementWin, CommitCreatesAndReplaces) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  ASSERT_TRUE(Replace(Wide(path), "first"));
  EXPECT_EQ(ReadBytes(path), "first");
  ASSERT_TRUE(Replace(Wide(path), "second, longer"));
  EXPECT_EQ(ReadBytes(path), "second, longer");
  ASSERT_TRUE(Replace(Wide(path), "3"));
  EXPECT_EQ(ReadBytes(path), "3");
  EXPECT_EQ(Listing(dir.path()), Names{"list.vorn"});
}

TEST(FileReplacementWin, AbandonedWriterLeavesTheOldBytes) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "old");
  {
    FileReplacement writer;
    Failure failure;
    ASSERT_TRUE(writer.Begin(path, &failure));
    ASSERT_TRUE(writer.Write("new", 3, &failure));
    EXPECT_EQ(Listing(dir.path()).size(), 2u);  // the temporary file beside it
  }
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(Listing(dir.path()), Names{"list.vorn"});
}

TEST(FileReplacementWin, DestinationThatIsAFolderFails) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  ASSERT_TRUE(std::filesystem::create_directory(path));
  EXPECT_FALSE(Replace(Wide(path), "content"));
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(Listing(dir.path()), Names{"list.vorn"});
  EXPECT_EQ(Listing(path), Names{});
}

TEST(FileReplacementWin, DestinationInAMissingFolderFails) {
  TempDir dir;
  EXPECT_FALSE(Replace(Wide(dir.File("missing/list.vorn")), "content"));
  EXPECT_EQ(Listing(dir.path()), Names{});
}

// Another program reading the destination (without letting it be deleted, as
// File's readers do) stops the rename: the old bytes stay.
TEST(FileReplacementWin, DestinationHeldOpenKeepsItsBytes) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "old");
  // Opened as another program would: a file this process reads is refused
  // as the source instead.
  const HANDLE reader = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  Failure failure;
  EXPECT_FALSE(Replace(Wide(path), "new", &failure));
  EXPECT_EQ(Describe(failure), "is in use by another program");
  ASSERT_TRUE(CloseHandle(reader));
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(Listing(dir.path()), Names{"list.vorn"});
}

TEST(FileReplacementWin, ReadOnlyDestinationKeepsItsBytes) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "old");
  const WideString wide = Wide(path);
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(Replace(wide, "new"));
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(Listing(dir.path()), Names{"list.vorn"});
}

// A destination name so long that "<name>.trelmox-tmp-XXXXXX" does not
// fit takes the short temporary name instead.
TEST(FileReplacementWin, LongDestinationNameStillWorks) {
  TempDir dir;
  const std::string name = std::string(240, 'n') + ".vorn";
  const std::string path = dir.File(name);
  ASSERT_TRUE(Replace(Wide(path), "content"));
  EXPECT_EQ(ReadBytes(path), "content");
  EXPECT_EQ(Listing(dir.path()), Names{name});
}

// Names reach the system in UTF-16, so a name with no ANSI form works too.
TEST(FileReplacementWin, NameWithoutAnAnsiForm) {
  TempDir dir;
  const WideString path = Wide(dir.path()) + L"\\\u4E2D\u0416.vorn";
  ASSERT_TRUE(Replace(path, "content"));
  File file;
  Failure failure;
  ASSERT_TRUE(File::OpenForReading(testing::PathText(path), &file, &failure));
  char buffer[16] = {};
  std::size_t got = 0;
  ASSERT_TRUE(file.Read(buffer, sizeof buffer, &got, &failure));
  EXPECT_EQ(std::string(buffer, got), "content");
  ASSERT_TRUE(file.Close(&failure));
  std::vector<std::wstring> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().wstring());
  }
  EXPECT_EQ(names, std::vector<std::wstring>{L"\u4E2D\u0416.vorn"});
}

}  // namespace
}  // namespace trelmox::platform
