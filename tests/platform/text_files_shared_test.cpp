// Text streams on files on every system: line ends as the text mode writes
// and reads them, and the holds that readers and writers take. Each
// system's own cases are in its own file.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/text_files.h"
#include "support/another_process.h"
#include "support/system_errors.h"
#include "support/temp_dir.h"
#include "support/text_file_reading.h"

namespace trelmox::platform {
namespace {

using testing::InAnotherProcess;
using testing::ReadBytes;
using testing::ReadText;
using testing::Shown;
using testing::TempDir;
using testing::WriteBytes;

constexpr Destination kInPlace{os::FileKind::kOther};
constexpr Destination kReplaced{os::FileKind::kRegular};

// True when opening `path` fails as a file another program holds.
bool RefusedAsInUse(const std::string& path, bool forWriting) {
  Failure failure;
  bool opened;
  if (forWriting) {
    std::unique_ptr<TextWriter> writer;
    opened = OpenTextWriter(path, kInPlace, std::nullopt, &writer, &failure);
  } else {
    std::unique_ptr<TextReader> reader;
    opened = OpenTextReader(path, &reader, nullptr, &failure);
  }
  return !opened && failure.refusal == Refusal::kInUse;
}

TEST(TextFiles, LineFeedsBecomeCrLfAndAreReadAsWritten) {
  TempDir dir;
  const std::string path = dir.File("out.csv");
  std::unique_ptr<TextWriter> writer;
  Failure failure;
  ASSERT_TRUE(OpenTextWriter(path, kReplaced, std::nullopt, &writer, &failure)) << Describe(failure);
  ASSERT_TRUE(writer->Write("a,b\nc\r\n\n"));
  ASSERT_TRUE(writer->Write("\xE9\x1a"));
  ASSERT_TRUE(writer->Close(&failure)) << Describe(failure);
  EXPECT_EQ(ReadBytes(path), "a,b\r\nc\r\r\n\r\n\xE9\x1a");
  EXPECT_EQ(ReadText(path), "a,b\r\nc\r\r\n\r\n\xE9\x1a");
}

TEST(TextFiles, ReaderAndWriterKeepEachOtherOut) {
  TempDir dir;
  const std::string path = dir.File("list.csv");
  WriteBytes(path, "kept\r\n");
  {
    testing::HeldByAnotherProgram reader(path, false);
    ASSERT_TRUE(reader.held());
    EXPECT_FALSE(RefusedAsInUse(path, false));
    EXPECT_TRUE(RefusedAsInUse(path, true));
  }
  EXPECT_EQ(ReadBytes(path), "kept\r\n");
  std::unique_ptr<TextWriter> writer;
  Failure failure;
  ASSERT_TRUE(OpenTextWriter(path, kInPlace, std::nullopt, &writer, &failure));
  EXPECT_TRUE(InAnotherProcess([&] { return RefusedAsInUse(path, false); }));
  EXPECT_TRUE(InAnotherProcess([&] { return RefusedAsInUse(path, true); }));
  ASSERT_TRUE(writer->Write("new\n"));
  ASSERT_TRUE(writer->Close(&failure));
  EXPECT_EQ(ReadText(path), "new\r\n");
  EXPECT_EQ(ReadText(dir.File("missing.csv")), Shown(Failure{testing::kNoSuchFile}));
}

}  // namespace
}  // namespace trelmox::platform
