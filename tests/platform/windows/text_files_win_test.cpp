// Text streams on Windows files: line ends as the C runtime's text mode
// writes them, and the holds that readers and writers take.

#include "platform/text_files.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/temp_dir.h"
#include "support/text_file_reading.h"

namespace trelmox::platform {
namespace {

using testing::ReadBytes;
using testing::ReadText;
using testing::Shown;
using testing::TempDir;
using testing::WriteBytes;

// Reports only whether the reader or the in-place writer opens; either one closes again when its
// unique_ptr leaves scope on return.
bool Opens(const std::string& path, bool forWriting) {
  Failure failure;
  if (forWriting) {
    std::unique_ptr<TextWriter> writer;
    return OpenTextInPlace(path, &writer, &failure);
  }
  std::unique_ptr<TextReader> reader;
  return OpenTextReader(path, &reader, &failure);
}

TEST(TextFilesWin, LineFeedsBecomeCrLfAndBack) {
  TempDir dir;
  const std::string path = dir.File("out.csv");
  std::unique_ptr<TextWriter> writer;
  Failure failure;
  ASSERT_TRUE(OpenTextReplacing(path, &writer, &failure)) << Describe(failure);
  // Each lone "\n" gains a "\r", while a "\r" already there is written as is, so "\r\n" becomes
  // "\r\r\n".
  ASSERT_TRUE(writer->Write("a,b\nc\r\n\n"));
  ASSERT_TRUE(writer->Write("\xE9\x1a"));
  ASSERT_TRUE(writer->Close(&failure)) << Describe(failure);
  EXPECT_EQ(ReadBytes(path), "a,b\r\nc\r\r\n\r\n\xE9\x1a");
  // Reading turns only "\r\n" pairs back into "\n", so "\r\r\n" returns as "\r\n"; the byte 0x1A
  // ends the text, while 0xE9 passes unchanged both ways.
  EXPECT_EQ(ReadText(path), "a,b\nc\r\n\n\xE9");
}

TEST(TextFilesWin, ReaderAndWriterExcludeEachOther) {
  TempDir dir;
  const std::string path = dir.File("list.csv");
  WriteBytes(path, "kept\r\n");
  {
    std::unique_ptr<TextReader> reader;
    Failure failure;
    ASSERT_TRUE(OpenTextReader(path, &reader, &failure));
    EXPECT_TRUE(Opens(path, false));
    // A second reader may share the file, but an in-place writer is refused while a reader holds
    // it.
    EXPECT_FALSE(Opens(path, true));
  }
  // The refused writer left the bytes untouched.
  EXPECT_EQ(ReadBytes(path), "kept\r\n");
  std::unique_ptr<TextWriter> writer;
  Failure failure;
  ASSERT_TRUE(OpenTextInPlace(path, &writer, &failure));
  // While a writer holds the file, neither a reader nor another writer gets in.
  EXPECT_FALSE(Opens(path, false));
  EXPECT_FALSE(Opens(path, true));
  ASSERT_TRUE(writer->Write("new\n"));
  ASSERT_TRUE(writer->Close(&failure));
  EXPECT_EQ(ReadText(path), "new\n");
  // A missing file reads as the text Shown gives for that failure, not as empty text.
  EXPECT_EQ(ReadText(dir.File("missing.csv")), Shown(Failure{2}));
}

}  // namespace
}  // namespace trelmox::platform
