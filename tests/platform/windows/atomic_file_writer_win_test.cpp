// Replacing a file in one step on Windows: the temporary file beside the
// destination, the rename over it, and what a failure leaves.

#include "platform/file_system.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "support/temp_dir.h"

namespace trelmox::platform {
namespace {

using testing::Listing;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

using Names = std::vector<std::string>;

WideString Wide(const std::string& narrow) {
  WideString wide;
  EXPECT_TRUE(AnsiToWide(narrow, &wide));
  return wide;
}

bool Replace(const WideString& path, const std::string& content) {
  AtomicFileWriter writer;
  if (!writer.Begin(path)) return false;
  if (!writer.Write(content.data(), content.size())) return false;
  return writer.Commit();
}

TEST(AtomicFileWriterWin, CommitCreatesAndReplaces) {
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

TEST(AtomicFileWriterWin, AbandonedWriterLeavesTheOldBytes) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "old");
  {
    AtomicFileWriter writer;
    ASSERT_TRUE(writer.Begin(Wide(path)));
    ASSERT_TRUE(writer.Write("new", 3));
    EXPECT_EQ(Listing(dir.path()).size(), 2u);  // the temporary file beside it
  }
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(Listing(dir.path()), Names{"list.vorn"});
}

TEST(AtomicFileWriterWin, DestinationThatIsAFolderFails) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  ASSERT_TRUE(std::filesystem::create_directory(path));
  EXPECT_FALSE(Replace(Wide(path), "content"));
  EXPECT_TRUE(std::filesystem::is_directory(path));
  EXPECT_EQ(Listing(dir.path()), Names{"list.vorn"});
  EXPECT_EQ(Listing(path), Names{});
}

TEST(AtomicFileWriterWin, DestinationInAMissingFolderFails) {
  TempDir dir;
  EXPECT_FALSE(Replace(Wide(dir.File("missing/list.vorn")), "content"));
  EXPECT_EQ(Listing(dir.path()), Names{});
}

// Another program reading the destination (without letting it be deleted, as
// File's readers do) stops the rename: the old bytes stay.
TEST(AtomicFileWriterWin, DestinationHeldOpenKeepsItsBytes) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "old");
  File reader;
  ASSERT_TRUE(File::OpenForReading(path, &reader));
  EXPECT_FALSE(Replace(Wide(path), "new"));
  ASSERT_TRUE(reader.Close());
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(Listing(dir.path()), Names{"list.vorn"});
}

TEST(AtomicFileWriterWin, ReadOnlyDestinationKeepsItsBytes) {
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

// A destination name so long that "<name>.trelmox-tmp-XXXXXXXX" does not
// fit takes the short temporary name instead.
TEST(AtomicFileWriterWin, LongDestinationNameStillWorks) {
  TempDir dir;
  const std::string name = std::string(240, 'n') + ".vorn";
  const std::string path = dir.File(name);
  ASSERT_TRUE(Replace(Wide(path), "content"));
  EXPECT_EQ(ReadBytes(path), "content");
  EXPECT_EQ(Listing(dir.path()), Names{name});
}

// Names reach the system in UTF-16, so a name with no ANSI form works too.
TEST(AtomicFileWriterWin, NameWithoutAnAnsiForm) {
  TempDir dir;
  const WideString path = Wide(dir.path()) + L"\\\u4E2D\u0416.vorn";
  ASSERT_TRUE(Replace(path, "content"));
  File file;
  ASSERT_TRUE(File::OpenForReading(path, &file));
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 7);
  EXPECT_EQ(std::string(buffer, 7), "content");
  ASSERT_TRUE(file.Close());
  std::vector<std::wstring> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().wstring());
  }
  EXPECT_EQ(names, std::vector<std::wstring>{L"\u4E2D\u0416.vorn"});
}

}  // namespace
}  // namespace trelmox::platform
