// Text streams on POSIX files: why they fail, in the system's words, and
// the faults of reading, writing and closing. What every system shares is in
// text_files_shared_test.cpp.

#include "platform/text_files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/fault_injector.h"
#include "support/temp_dir.h"
#include "support/text_file_reading.h"

namespace trelmox::platform {
namespace {

using testing::Call;
using testing::FaultInjector;
using testing::ReadBytes;
using testing::ReadText;
using testing::TempDir;
using testing::WriteBytes;

// The destinations' kinds that choose how a text is written.
constexpr Destination kInPlace{os::FileKind::kOther};
// A regular destination is replaced: the test below shows that a writer dropped without Close
// leaves the old content and no other file behind.
constexpr Destination kReplaced{os::FileKind::kRegular};
// The extra true marks standard output, opened under the name "-" by copying its descriptor.
constexpr Destination kStandardOutput{os::FileKind::kOther, true};

TEST(TextFiles, OpeningSaysWhyItFailed) {
  TempDir dir;
  std::unique_ptr<TextReader> reader;
  std::unique_ptr<TextWriter> writer;
  Failure failure;
  EXPECT_FALSE(OpenTextReader(dir.File("missing.csv"), &reader, nullptr, &failure));
  EXPECT_EQ(Describe(failure), "No such file or directory");
  EXPECT_EQ(reader, nullptr);
  EXPECT_FALSE(OpenTextReader(dir.path(), &reader, nullptr, &failure));
  EXPECT_EQ(Describe(failure), "Is a directory");
  EXPECT_FALSE(OpenTextWriter(dir.path(), kReplaced, std::nullopt, &writer, &failure));
  // Writing over a folder as a replacement gives this wording of its own, while the in-place open
  // below reports the system's words.
  EXPECT_EQ(Describe(failure), "is a folder");
  EXPECT_FALSE(
      OpenTextWriter(dir.File("missing/out.csv"), kReplaced, std::nullopt, &writer, &failure));
  EXPECT_EQ(Describe(failure), "No such file or directory");
  EXPECT_FALSE(OpenTextWriter(dir.path(), kInPlace, std::nullopt, &writer, &failure));
  EXPECT_EQ(Describe(failure), "Is a directory");
  EXPECT_EQ(writer, nullptr);
}

TEST(TextFiles, AReadErrorIsNotTheEnd) {
  TempDir dir;
  WriteBytes(dir.File("t"), std::string(100000, 'x'));
  FaultInjector faults;
  // Only reads of the file "t" count, so the reads of other files are neither failed nor counted.
  faults.FailNth({Call::kRead, "t"}, 2, EIO);  // the second read of the file
  // The first read gave 64 KiB of the 100000 bytes; the shared ReadText adds the failure's
  // description in parentheses after the text read.
  EXPECT_EQ(ReadText(dir.File("t")), std::string(64 * 1024, 'x') + "(Input/output error)");
}

TEST(TextFiles, AFullDeviceFailsOnCloseInTheSystemsWords) {
  std::unique_ptr<TextWriter> writer;
  Failure failure;
  // /dev/full is opened in place, since it is no regular file to be replaced.
  ASSERT_TRUE(OpenTextWriter("/dev/full", kInPlace, std::nullopt, &writer, &failure));
  EXPECT_TRUE(writer->Write("buffered, so not yet failed\n"));
  EXPECT_FALSE(writer->Close(&failure));
  EXPECT_EQ(Describe(failure), "No space left on device");
}

TEST(TextFiles, AFailedCloseIsReported) {
  TempDir dir;
  FaultInjector faults;
  std::unique_ptr<TextWriter> writer;
  Failure failure;
  ASSERT_TRUE(OpenTextWriter(dir.File("t"), kInPlace, std::nullopt, &writer, &failure));
  EXPECT_TRUE(writer->Write("x\n"));
  // Only the close fails; the buffered line has been written by then, as the read below shows.
  faults.FailNth(Call::kClose, 1, EIO);
  EXPECT_FALSE(writer->Close(&failure));
  EXPECT_EQ(Describe(failure), "Input/output error");
  EXPECT_EQ(ReadBytes(dir.File("t")), "x\r\n");
}

TEST(TextFiles, AReplacementNotClosedLeavesTheOldFile) {
  TempDir dir;
  const std::string path = dir.File("list.csv");
  WriteBytes(path, "old");
  {
    std::unique_ptr<TextWriter> writer;
    Failure failure;
    ASSERT_TRUE(OpenTextWriter(path, kReplaced, std::nullopt, &writer, &failure));
    // Past one buffer, so bytes have already been written somewhere before the writer is destroyed
    // unclosed.
    EXPECT_TRUE(writer->Write(std::string(200000, 'n')));  // past one buffer
  }
  EXPECT_EQ(ReadBytes(path), "old");
  // The listing proves that nothing written for the replacement is left behind.
  EXPECT_EQ(testing::Listing(dir.path()), std::vector<std::string>{"list.csv"});
}

TEST(TextFiles, StandardOutputThatCannotBeCopiedSaysWhy) {
  FaultInjector faults;
  // Every dup fails, so standard output cannot be copied and the open fails for that reason.
  faults.FailAlways(Call::kDup, EMFILE);
  std::unique_ptr<TextWriter> writer;
  Failure failure;
  EXPECT_FALSE(OpenTextWriter("-", kStandardOutput, std::nullopt, &writer, &failure));
  EXPECT_EQ(Describe(failure), "Too many open files");
}

}  // namespace
}  // namespace trelmox::platform
