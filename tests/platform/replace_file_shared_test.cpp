// Replacing a file in one step on every system: the new bytes or the old
// ones, never a mix, nothing left beside the file, and the destinations that
// cannot be replaced. Each system's own cases are in its own file.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/replace_file.h"
#include "support/another_process.h"
#include "support/system_errors.h"
#include "support/temp_dir.h"

namespace trelmox::platform {
namespace {

using testing::Listing;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

using Names = std::vector<std::string>;

bool Replace(const std::string& path, const std::string& content) {
  FileReplacement writer;
  Failure failure;
  if (!writer.Begin(path, std::nullopt, &failure)) return false;
  // Two writes, so that a replacement in pieces is tried too.
  const std::size_t half = content.size() / 2;
  return writer.Write(content.data(), half, &failure) &&
         writer.Write(content.data() + half, content.size() - half, &failure) &&
         writer.Commit(&failure);
}

// Why replacing `path` cannot begin.
std::string WhyNotBegun(const std::string& path) {
  FileReplacement writer;
  Failure failure;
  if (writer.Begin(path, std::nullopt, &failure)) return "(begun)";
  return Describe(failure);
}

TEST(FileReplacement, CommitReplacesOrCreates) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  for (const std::string content : {"first", "second, longer", "3", ""}) {
    ASSERT_TRUE(Replace(path, content)) << content;
    EXPECT_EQ(ReadBytes(path), content);
  }
  EXPECT_EQ(Listing(dir.path()), Names{"list.vorn"});
}

TEST(FileReplacement, AbandonedWriterLeavesTheOldBytes) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "old");
  {
    FileReplacement writer;
    Failure failure;
    ASSERT_TRUE(writer.Begin(path, std::nullopt, &failure));
    ASSERT_TRUE(writer.Write("new", 3, &failure));
    EXPECT_EQ(Listing(dir.path()).size(), testing::kNewFileNamedWhileWritten ? 2u : 1u);
  }
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(Listing(dir.path()), Names{"list.vorn"});
}

TEST(FileReplacement, WriterIsSpentAfterCommitAndCanBeginAgain) {
  TempDir dir;
  const std::string path = dir.File("f");
  FileReplacement writer;
  Failure failure;
  ASSERT_TRUE(writer.Begin(path, std::nullopt, &failure));
  ASSERT_TRUE(writer.Write("one", 3, &failure));
  ASSERT_TRUE(writer.Commit(&failure));
  EXPECT_FALSE(writer.Write("x", 1, &failure));
  EXPECT_EQ(Describe(failure), "is not being replaced");
  EXPECT_FALSE(writer.Commit(&failure));
  EXPECT_EQ(ReadBytes(path), "one");
  ASSERT_TRUE(writer.Begin(path, std::nullopt, &failure));
  ASSERT_TRUE(writer.Write("two", 3, &failure));
  ASSERT_TRUE(writer.Commit(&failure));
  EXPECT_EQ(ReadBytes(path), "two");
  EXPECT_FALSE(FileReplacement().Commit(&failure));  // never begun
}

TEST(FileReplacement, DestinationsThatCannotBeReplaced) {
  TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("folder")));
  WriteBytes(dir.File("folder/inside"), "x");
  EXPECT_EQ(WhyNotBegun(dir.File("folder")), "is a folder");
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("folder")));
  EXPECT_EQ(ReadBytes(dir.File("folder/inside")), "x");
  EXPECT_EQ(WhyNotBegun(dir.File("missing/list.vorn")),
            Describe(Failure{testing::kNoSuchFolder}));
  EXPECT_EQ(Listing(dir.path()), Names{"folder"});
  EXPECT_EQ(Listing(dir.File("folder")), Names{"inside"});
}

// A file another program reads is not replaced, and keeps its bytes; once
// it lets go, it is.
TEST(FileReplacement, AFileHeldByAnotherProgramIsNotReplaced) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "old");
  testing::HeldByAnotherProgram reader(path, false);
  ASSERT_TRUE(reader.held());
  EXPECT_EQ(WhyNotBegun(path), RefusalWords(Refusal::kInUse));
  reader.Release();
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(Listing(dir.path()), Names{"list.vorn"});
  EXPECT_TRUE(Replace(path, "new"));
  EXPECT_EQ(ReadBytes(path), "new");
}

// A destination name so long that "<name>.trelmox-tmp-XXXXXX" does not fit
// in a name takes a short temporary name instead.
TEST(FileReplacement, LongDestinationNameStillWorks) {
  TempDir dir;
  const std::string name = std::string(240, 'n') + ".vorn";
  const std::string path = dir.File(name);
  WriteBytes(path, "old");
  ASSERT_TRUE(Replace(path, "content"));
  EXPECT_EQ(ReadBytes(path), "content");
  EXPECT_EQ(Listing(dir.path()), Names{name});
}

}  // namespace
}  // namespace trelmox::platform
