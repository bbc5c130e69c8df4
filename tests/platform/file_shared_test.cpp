// Files on every system: bytes written and read back as they are, reads at
// an offset, missing files and folders, and the holds that keep a writer
// alone with its file. Each system's own cases (its words for a failure,
// its devices, its faults) are in its own file beside this one.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "support/another_process.h"
#include "support/file_shortcuts.h"
#include "support/temp_dir.h"

namespace trelmox::platform {
namespace {

using testing::Close;
using testing::InAnotherProcess;
using testing::Listing;
using testing::OpenForReading;
using testing::ReadAll;
using testing::OpenForWriting;
using testing::ReadBytes;
using testing::TempDir;
using testing::Write;
using testing::WriteBytes;

// True when opening `path` fails as a file another program holds.
bool InUse(bool opened, const File& file, const Failure& failure) {
  return !opened && !file.IsOpen() && failure.refusal == Refusal::kInUse;
}
bool ReadingRefused(const std::string& path) {
  File file;
  Failure failure;
  return InUse(File::OpenForReading(path, File::Accept::kAnyKind, &file, &failure), file, failure);
}
bool WritingRefused(const std::string& path) {
  File file;
  Failure failure;
  return InUse(File::OpenForWriting(path, std::nullopt, &file, &failure), file, failure);
}

TEST(File, BytesPassUntranslatedWithTheirSize) {
  TempDir dir;
  const std::string path = dir.File("bytes.bin");
  std::string bytes = "a\r\nb\n\rc\x1a" "d";
  bytes += std::string(1, '\0') + "\xFF" + std::string(70000, 'x');
  File file;
  ASSERT_TRUE(OpenForWriting(path, &file));
  ASSERT_TRUE(Write(file, bytes));
  ASSERT_TRUE(Close(file));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_EQ(ReadBytes(path), bytes);

  ASSERT_TRUE(OpenForReading(path, &file));
  File::Version version;
  Failure failure;
  ASSERT_TRUE(file.LookUpVersion(&version, &failure)) << Describe(failure);
  EXPECT_EQ(version.size, bytes.size());
  EXPECT_EQ(ReadAll(file), bytes);
  char byte;
  std::size_t got = 1;
  EXPECT_TRUE(file.Read(&byte, 1, &got, &failure));
  EXPECT_EQ(got, 0u);  // stays at the end
  EXPECT_TRUE(Close(file));
  EXPECT_FALSE(Close(file));  // already closed
}

// A positioned read takes the bytes at its offset and leaves the position
// where it was, so that reads by position and in turn can be mixed.
TEST(File, ReadAtLeavesThePositionAlone) {
  TempDir dir;
  const std::string path = dir.File("digits.bin");
  WriteBytes(path, "0123456789");
  File file;
  ASSERT_TRUE(OpenForReading(path, &file));
  char buffer[16] = {};
  std::size_t got = 0;
  Failure failure;
  ASSERT_TRUE(file.Read(buffer, 2, &got, &failure));
  ASSERT_EQ(std::string(buffer, got), "01");
  ASSERT_TRUE(file.ReadAt(6, buffer, sizeof buffer, &got, &failure)) << Describe(failure);
  EXPECT_EQ(std::string(buffer, got), "6789");
  ASSERT_TRUE(file.ReadAt(10, buffer, sizeof buffer, &got, &failure));
  EXPECT_EQ(got, 0u);  // at the end
  ASSERT_TRUE(file.ReadAt(1u << 20, buffer, sizeof buffer, &got, &failure));
  EXPECT_EQ(got, 0u);  // past it
  EXPECT_EQ(ReadAll(file), "23456789");
}

// Folders and missing files fail, and a failed open creates nothing; a
// missing file in an existing folder is created for writing, empty.
TEST(File, FoldersAndMissingFilesFailAndNothingIsCreated) {
  TempDir dir;
  struct Case {
    const char* what;
    std::string path;
    bool writing;
  };
  const Case cases[] = {
      {"folder", dir.path(), false},
      {"folder", dir.path(), true},
      {"missing file", dir.File("missing.csv"), false},
      {"missing folder", dir.File("missing/list.csv"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.writing ? ", writing" : ", reading"));
    File file;
    EXPECT_FALSE(c.writing ? OpenForWriting(c.path, &file) : OpenForReading(c.path, &file));
    EXPECT_FALSE(file.IsOpen());
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
  EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{});

  File file;
  ASSERT_TRUE(OpenForWriting(dir.File("new"), &file));
  ASSERT_TRUE(Close(file));
  EXPECT_EQ(ReadBytes(dir.File("new")), "");
}

TEST(File, AnExistingFileIsEmptiedForWriting) {
  TempDir dir;
  const std::string path = dir.File("f");
  WriteBytes(path, "old content");
  File file;
  ASSERT_TRUE(OpenForWriting(path, &file));
  ASSERT_TRUE(Write(file, "new"));
  ASSERT_TRUE(Close(file));
  EXPECT_EQ(ReadBytes(path), "new");
}

TEST(File, AWriterKeepsEveryOtherOpenOutWithoutTheFileBeingEmptied) {
  TempDir dir;
  const std::string path = dir.File("list.csv");
  File writer;
  ASSERT_TRUE(OpenForWriting(path, &writer));
  ASSERT_TRUE(Write(writer, "kept"));

  EXPECT_TRUE(InAnotherProcess([&] { return ReadingRefused(path); }));
  EXPECT_TRUE(InAnotherProcess([&] { return WritingRefused(path); }));

  ASSERT_TRUE(Close(writer));
  EXPECT_EQ(ReadBytes(path), "kept");  // the refused writer emptied nothing
  // The hold ends with the holder.
  EXPECT_TRUE(InAnotherProcess([&] { return !ReadingRefused(path); }));
}

TEST(File, ReadersShareButKeepWritersOut) {
  TempDir dir;
  const std::string path = dir.File("list.csv");
  WriteBytes(path, "old content");
  testing::HeldByAnotherProgram reader(path, false);
  ASSERT_TRUE(reader.held());
  EXPECT_TRUE(WritingRefused(path));
  File second;
  ASSERT_TRUE(OpenForReading(path, &second));
  EXPECT_EQ(ReadAll(second), "old content");  // not emptied by the refused writer
  second = File();  // moving an empty file in closes the old one

  reader.Release();
  File writer;
  ASSERT_TRUE(OpenForWriting(path, &writer));
  ASSERT_TRUE(Close(writer));
  EXPECT_EQ(ReadBytes(path), "");  // a writer that gets in empties the file
}

TEST(File, AMovedFileKeepsItsHold) {
  TempDir dir;
  const std::string path = dir.File("f");
  File writer;
  ASSERT_TRUE(OpenForWriting(path, &writer));
  File moved(std::move(writer));
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  EXPECT_TRUE(InAnotherProcess([&] { return ReadingRefused(path); }));
  EXPECT_FALSE(Close(writer));  // nothing to close
  EXPECT_TRUE(Close(moved));
}

}  // namespace
}  // namespace trelmox::platform
