// Faults of the Windows file calls, made by replacing the system-call
// table: what a replacement leaves when any call fails, the replace tried
// again while someone holds the destination, the new file removed by name
// when its handle cannot delete it, and the open that cannot tell what it
// opened.

#include <gtest/gtest.h>
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/file.h"
#include "platform/replace_file.h"
#include "support/fault_injector_win.h"
#include "support/temp_dir.h"

namespace trelmox::platform {
namespace {

using testing::Listing;
using testing::ReadBytes;
using testing::TempDir;
using testing::WinCall;
using testing::WinCallName;
using testing::WinFaultInjector;
using testing::WriteBytes;

using Names = std::vector<std::string>;

constexpr char kOld[] = "old bytes";
constexpr char kNew[] = "new bytes, written in pieces";
constexpr long kIoDevice = ERROR_IO_DEVICE;

bool Replace(const std::string& path, const std::string& content, Failure* failure) {
  FileReplacement writer;
  if (!writer.Begin(path, std::nullopt, failure)) return false;
  // Two writes, so that a failure of the second one is tried too.
  const std::size_t half = content.size() / 2;
  return writer.Write(content.data(), half, failure) &&
         writer.Write(content.data() + half, content.size() - half, failure) &&
         writer.Commit(failure);
}

// The calls of each kind that one replacement of an existing file makes.
std::vector<int> CallsOfOneReplacement(const std::string& path) {
  WriteBytes(path, kOld);
  WinFaultInjector faults;
  faults.LimitWrites(3);
  Failure failure;
  EXPECT_TRUE(Replace(path, kNew, &failure)) << Describe(failure);
  std::vector<int> counts;
  for (int kind = 0; kind < static_cast<int>(WinCall::kCount); ++kind) {
    counts.push_back(faults.Count(static_cast<WinCall>(kind)));
  }
  return counts;
}

// Each system call of a replacement fails in turn: the destination holds the
// old or the new bytes, never anything else, the result says which, the
// failure is the system's own, and no temporary file stays beside it.
TEST(FileReplacementFaultsWin, EveryFailingCallLeavesOldOrNewAndNothingBeside) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  const std::vector<int> counts = CallsOfOneReplacement(path);
  ASSERT_GE(counts[static_cast<int>(WinCall::kWriteFile)], 5);
  ASSERT_EQ(counts[static_cast<int>(WinCall::kFlushFileBuffers)], 1);
  ASSERT_EQ(counts[static_cast<int>(WinCall::kMoveFile)], 1);

  int refused = 0;
  for (int kind = 0; kind < static_cast<int>(WinCall::kCount); ++kind) {
    const WinCall call = static_cast<WinCall>(kind);
    for (int n = 1; n <= counts[static_cast<std::size_t>(kind)]; ++n) {
      SCOPED_TRACE(std::string(WinCallName(call)) + " #" + std::to_string(n));
      WriteBytes(path, kOld);
      const DWORD error = call == WinCall::kWriteFile ? ERROR_DISK_FULL : ERROR_IO_DEVICE;
      Failure failure;
      bool committed;
      int moves;
      {
        WinFaultInjector faults;
        faults.LimitWrites(3);
        faults.FailNth(call, n, error);
        committed = Replace(path, kNew, &failure);
        moves = faults.Count(WinCall::kMoveFile);
      }
      if (!committed && call == WinCall::kFullPathName) {
        EXPECT_EQ(failure.refusal, Refusal::kNoSystemName);
      } else if (!committed) {
        EXPECT_EQ(failure.code, static_cast<long>(error)) << Describe(failure);
        EXPECT_EQ(failure.refusal, Refusal::kNone) << Describe(failure);
      }
      const std::string now = ReadBytes(path);
      if (committed) {
        EXPECT_EQ(now, kNew);
      } else if (call == WinCall::kMoveFile || moves == 0) {
        EXPECT_EQ(now, kOld);  // failed before the new file took the name
        ++refused;
      } else {
        EXPECT_EQ(now, kNew);  // failed after (closing it): reported, the new one stands
      }
      EXPECT_EQ(Listing(dir.path()), Names{"list.vorn"});
    }
  }
  EXPECT_GT(refused, 10);
}

// Someone who has the destination open for a moment holds up the replace:
// it is tried again for a while, then given up with the system's reason;
// any other refusal is final at once.
TEST(FileReplacementFaultsWin, AReplaceHeldUpIsTriedAgainForAWhile) {
  struct Case {
    const char* what;
    DWORD error;
    bool always;  // every try fails, or all but the last
    bool committed;
  };
  const Case cases[] = {
      {"in use for a moment", ERROR_SHARING_VIOLATION, false, true},
      {"denied for a moment", ERROR_ACCESS_DENIED, false, true},
      {"in use throughout", ERROR_SHARING_VIOLATION, true, false},
      {"device failure", ERROR_IO_DEVICE, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.File("list.vorn");
    WriteBytes(path, kOld);
    Failure failure;
    int tries = 0;
    int pauses = 0;
    bool committed;
    // Learn how many tries a lasting refusal gets, then let the last one in.
    if (!c.always) {
      WinFaultInjector counting;
      counting.FailAlways(WinCall::kMoveFile, c.error);
      EXPECT_FALSE(Replace(path, kNew, &failure));
      tries = counting.Count(WinCall::kMoveFile);
    }
    {
      WinFaultInjector faults;
      for (int n = 1; n < tries; ++n) faults.FailNth(WinCall::kMoveFile, n, c.error);
      if (c.always) faults.FailAlways(WinCall::kMoveFile, c.error);
      committed = Replace(path, kNew, &failure);
      tries = faults.Count(WinCall::kMoveFile);
      pauses = faults.Count(WinCall::kSleep);
    }
    EXPECT_EQ(committed, c.committed);
    EXPECT_EQ(ReadBytes(path), c.committed ? kNew : kOld);
    EXPECT_EQ(Listing(dir.path()), Names{"list.vorn"});
    if (!committed) {
      EXPECT_EQ(failure.code, static_cast<long>(c.error));
    }
    if (c.error == ERROR_IO_DEVICE) {
      EXPECT_EQ(tries, 1);
    } else {
      EXPECT_GT(tries, 10);
    }
    EXPECT_EQ(pauses, tries - 1);  // a pause between tries, none after the last
  }
}

// A new file given up is deleted through its handle; when the handle cannot
// delete it, by its name.
TEST(FileReplacementFaultsWin, AnAbandonedNewFileIsDeletedByNameWhenTheHandleCannot) {
  struct Case {
    const char* what;
    bool handleFails;
    bool nameFails;
    std::size_t filesLeft;
  };
  const Case cases[] = {
      {"through the handle", false, false, 1},
      {"by its name", true, false, 1},
      {"neither", true, true, 2},  // nothing more can be done: the file stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.File("list.vorn");
    WriteBytes(path, kOld);
    int deletesByName = 0;
    {
      WinFaultInjector faults;
      if (c.handleFails) {
        faults.FailAlways({WinCall::kSetFileInformation, "", FileDispositionInfo},
                          ERROR_ACCESS_DENIED);
      }
      if (c.nameFails) faults.FailAlways(WinCall::kDeleteFile, ERROR_ACCESS_DENIED);
      FileReplacement writer;
      Failure failure;
      ASSERT_TRUE(writer.Begin(path, std::nullopt, &failure)) << Describe(failure);
      ASSERT_TRUE(writer.Write(kNew, sizeof kNew - 1, &failure)) << Describe(failure);
      EXPECT_EQ(Listing(dir.path()).size(), 2u);
      writer.Abandon();
      deletesByName = faults.Count(WinCall::kDeleteFile);
    }
    EXPECT_EQ(ReadBytes(path), kOld);
    EXPECT_EQ(Listing(dir.path()).size(), c.filesLeft);
    EXPECT_EQ(deletesByName, c.handleFails ? 1 : 0);
  }
}

// A file the system cannot give a final name of is replaced by the name it
// was given, as long as that name is no link.
TEST(FileReplacementFaultsWin, WithoutAFinalNameTheGivenNameIsReplaced) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, kOld);
  Failure failure;
  {
    WinFaultInjector faults;
    faults.FailAlways(WinCall::kFinalPathName, ERROR_NOT_SUPPORTED);
    ASSERT_TRUE(Replace(path, kNew, &failure)) << Describe(failure);
    EXPECT_GE(faults.Count(WinCall::kFinalPathName), 3);  // every form asked for
  }
  EXPECT_EQ(ReadBytes(path), kNew);
  EXPECT_EQ(Listing(dir.path()), Names{"list.vorn"});
}

// Each step of opening a file for writing fails in turn: the open fails with
// the system's reason, the old bytes stay (never written over unemptied),
// and the handle it opened is closed again.
TEST(FileFaultsWin, AFailedStepOfOpeningForWritingLeavesTheFile) {
  TempDir dir;
  const std::string path = dir.File("list.csv");
  for (const WinCall call : {WinCall::kCreateFile, WinCall::kFileType, WinCall::kSetEndOfFile}) {
    SCOPED_TRACE(WinCallName(call));
    WriteBytes(path, kOld);
    Failure failure;
    int closes = 0;
    {
      WinFaultInjector faults;
      faults.FailNth(call, 1, ERROR_IO_DEVICE);
      File file;
      EXPECT_FALSE(File::OpenForWriting(path, std::nullopt, &file, &failure));
      EXPECT_FALSE(file.IsOpen());
      closes = faults.Count(WinCall::kCloseHandle);
    }
    EXPECT_EQ(failure.code, kIoDevice) << Describe(failure);
    EXPECT_EQ(ReadBytes(path), kOld);
    EXPECT_EQ(closes, call == WinCall::kCreateFile ? 0 : 1);
  }
}

// Reads and writes report the system's reason, and a read at an offset that
// cannot put the position back says so.
TEST(FileFaultsWin, ErrorsOfReadWriteAndCloseAreReported) {
  TempDir dir;
  const std::string path = dir.File("list.csv");
  WriteBytes(path, "0123456789");
  WinFaultInjector faults;
  File file;
  Failure failure;
  ASSERT_TRUE(File::OpenForReading(path, File::Accept::kAnyKind, &file, &failure)) << Describe(failure);
  char buffer[16];
  std::size_t got = 0;
  struct Case {
    WinCall call;
    bool at;  // a read at an offset, or in turn
  };
  for (const Case c : {Case{WinCall::kReadFile, false}, Case{WinCall::kReadFile, true},
                       Case{WinCall::kSetFilePointer, true}}) {
    SCOPED_TRACE(WinCallName(c.call));
    faults.FailNth(c.call, 1, ERROR_IO_DEVICE);
    const bool read = c.at ? file.ReadAt(2, buffer, sizeof buffer, &got, &failure)
                           : file.Read(buffer, sizeof buffer, &got, &failure);
    EXPECT_FALSE(read);
    EXPECT_EQ(failure.code, kIoDevice);
  }
  faults.FailNth(WinCall::kCloseHandle, 1, ERROR_IO_DEVICE);
  EXPECT_FALSE(file.Close(&failure));
  EXPECT_EQ(failure.code, kIoDevice);
  EXPECT_FALSE(file.IsOpen());

  ASSERT_TRUE(File::OpenForWriting(path, std::nullopt, &file, &failure)) << Describe(failure);
  faults.FailNth(WinCall::kWriteFile, 1, ERROR_DISK_FULL);
  EXPECT_FALSE(file.Write("abc", 3, &failure));
  EXPECT_EQ(failure.code, long{ERROR_DISK_FULL});
  EXPECT_TRUE(file.Close(&failure));
}

}  // namespace
}  // namespace trelmox::platform
