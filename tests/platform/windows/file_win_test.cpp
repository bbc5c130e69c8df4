// Files on Windows: the share modes that keep a writer alone with its file,
// folders and missing files, and bytes passing untranslated.

#include "platform/file_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/codepage.h"
#include "support/temp_dir.h"

namespace trelmox::platform {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

WideString Wide(const std::string& narrow) {
  WideString wide;
  EXPECT_TRUE(AnsiToWide(narrow, &wide));
  return wide;
}

TEST(FileShareModes, WriterHoldsTheFileAlone) {
  TempDir dir;
  const std::string path = dir.File("list.csv");
  File writer;
  ASSERT_TRUE(File::OpenForWriting(path, &writer));
  ASSERT_TRUE(writer.Write("held", 4));

  File other;
  EXPECT_FALSE(File::OpenForReading(path, &other));
  EXPECT_FALSE(File::OpenForReading(Wide(path), &other));
  EXPECT_FALSE(File::OpenForWriting(path, &other));
  EXPECT_FALSE(other.IsOpen());

  ASSERT_TRUE(writer.Close());
  EXPECT_EQ(ReadBytes(path), "held");  // the failed second writer emptied nothing
  EXPECT_TRUE(File::OpenForReading(path, &other));
}

TEST(FileShareModes, ReadersShareAndKeepWritersOut) {
  TempDir dir;
  const std::string path = dir.File("list.csv");
  WriteBytes(path, "old content");
  File first;
  File second;
  ASSERT_TRUE(File::OpenForReading(path, &first));
  ASSERT_TRUE(File::OpenForReading(Wide(path), &second));

  File writer;
  EXPECT_FALSE(File::OpenForWriting(path, &writer));
  ASSERT_TRUE(first.Close());
  EXPECT_FALSE(File::OpenForWriting(path, &writer));  // while any reader stays
  char buffer[32] = {};
  EXPECT_EQ(second.Read(buffer, sizeof buffer), 11);
  EXPECT_EQ(std::string(buffer, 11), "old content");  // not emptied by the refused writers
  ASSERT_TRUE(second.Close());

  ASSERT_TRUE(File::OpenForWriting(path, &writer));
  ASSERT_TRUE(writer.Close());
  EXPECT_EQ(ReadBytes(path), "");  // a writer that gets in empties the file
}

TEST(FileOpen, FoldersAndMissingFilesFail) {
  TempDir dir;
  File file;
  EXPECT_FALSE(File::OpenForReading(dir.path(), &file));
  EXPECT_FALSE(File::OpenForReading(Wide(dir.path()), &file));
  EXPECT_FALSE(File::OpenForWriting(dir.path(), &file));
  EXPECT_FALSE(File::OpenForReading(dir.File("missing.csv"), &file));
  EXPECT_FALSE(File::OpenForReading(Wide(dir.File("missing.csv")), &file));
  EXPECT_FALSE(File::OpenForWriting(dir.File("missing/list.csv"), &file));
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
  ASSERT_TRUE(File::OpenForWriting(path, &file));
  ASSERT_TRUE(file.Write(bytes.data(), bytes.size()));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadBytes(path), bytes);

  ASSERT_TRUE(File::OpenForReading(path, &file));
  std::uint64_t size = 0;
  ASSERT_TRUE(file.Size(&size));
  EXPECT_EQ(size, bytes.size());
  std::string read;
  char piece[3];
  for (std::ptrdiff_t count; (count = file.Read(piece, sizeof piece)) > 0;) {
    read.append(piece, static_cast<std::size_t>(count));
  }
  EXPECT_EQ(read, bytes);
  EXPECT_EQ(file.Read(piece, sizeof piece), 0);
  EXPECT_TRUE(file.Close());
  EXPECT_FALSE(file.Close());  // already closed
}

}  // namespace
}  // namespace trelmox::platform
