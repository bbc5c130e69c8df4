// Both conversions with the system failing them at every step: each open,
// write, sync, close and rename in turn fails, with a full disk or an I/O
// error. Whatever fails, the result says so, a ".vorn" destination holds its
// old bytes or the whole new file and nothing else, no temporary file stays
// behind, and an export that reports success wrote the whole text.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "convert/export.h"
#include "convert/import.h"
#include "playlist/vorn_store.h"
#include "support/fault_injector.h"
#include "support/playlist_files.h"
#include "support/temp_dir.h"

namespace trelmox {
namespace {

using testing::Call;
using testing::FaultInjector;
using testing::ReadBytes;
using testing::SavePlaylist;
using testing::TempDir;
using testing::TestEntry;
using testing::WriteBytes;

constexpr Call kSteps[] = {Call::kOpen, Call::kWrite, Call::kFsync, Call::kClose, Call::kRename};
constexpr int kErrors[] = {ENOSPC, EIO};

constexpr char kCsv[] =
    "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n"
    "\"a.avi\",3,1/2 Screen,yes,80,Desktop,1.00\r\n"
    "\"b, take 2.mp4\",9999,Full Screen,no,100,Monitor,0.13\r\n"
    "\"c.mkv\",1,Double Original,no,0,Monitor,2.50\r\n";

class IoFaultTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterVornStore(); }

  std::vector<std::string> Listing() const { return testing::Listing(dir_.path()); }

  TempDir dir_;
  Diagnostic diagnostic_;  // what the conversions report; the first report stands
};

TEST_F(IoFaultTest, AnImportReplacesThePlaylistWholeOrNotAtAll) {
  const std::string csv = dir_.File("in.csv");
  const std::string vorn = dir_.File("list.vorn");
  WriteBytes(csv, kCsv);
  SavePlaylist(vorn, {TestEntry{.name = "old.avi"}});
  const std::string oldBytes = ReadBytes(vorn);

  // A clean run gives the new bytes and the number of calls of each kind.
  int calls[static_cast<int>(Call::kCount)] = {};
  std::string newBytes;
  {
    FaultInjector counter;
    ASSERT_TRUE(ImportCsvToPlaylist(csv.c_str(), vorn.c_str(), &diagnostic_));
    for (Call step : kSteps) calls[static_cast<int>(step)] = counter.Count(step);
  }
  newBytes = ReadBytes(vorn);
  ASSERT_NE(newBytes, oldBytes);
  ASSERT_GT(calls[static_cast<int>(Call::kRename)], 0) << "the save did not go through a rename";
  const std::vector<std::string> files = Listing();

  int failures = 0;
  for (Call step : kSteps) {
    for (int n = 1; n <= calls[static_cast<int>(step)]; ++n) {
      for (int error : kErrors) {
        SCOPED_TRACE(std::string(testing::CallName(step)) + " #" + std::to_string(n) + " errno " +
                     std::to_string(error));
        WriteBytes(vorn, oldBytes);
        bool imported = false;
        {
          FaultInjector injector;
          injector.FailNth(step, n, error);
          imported = ImportCsvToPlaylist(csv.c_str(), vorn.c_str(), &diagnostic_);
        }
        // A failure after the rename (syncing the folder) may leave the new
        // file in place; success must.
        const std::string after = ReadBytes(vorn);
        EXPECT_TRUE(after == newBytes || after == oldBytes) << "a mixed or partial playlist";
        if (imported) {
          EXPECT_EQ(after, newBytes);
        }
        EXPECT_EQ(Listing(), files) << "a temporary file was left behind";
        failures += imported ? 0 : 1;
      }
    }
  }
  // Every step of the save itself (all but reading the source) must count.
  EXPECT_GE(failures, 2 * (calls[static_cast<int>(Call::kWrite)] +
                           calls[static_cast<int>(Call::kFsync)] +
                           calls[static_cast<int>(Call::kRename)]));
}

// The entries stream into the new file as they are read: a write that fails
// on the way, long before the input ends, is the destination's failure, and
// the new file goes.
TEST_F(IoFaultTest, AWriteThatFailsWhileEntriesStreamInIsTheDestinations) {
  const std::string csv = dir_.File("in.csv");
  const std::string vorn = dir_.File("list.vorn");
  std::string text = "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n";
  for (int i = 0; i < 3000; ++i) {
    text += "\"/videos/" + std::string(80, static_cast<char>('a' + i % 26)) +
            ".mp4\",1,Original,no,100,Desktop,1.00\r\n";
  }
  WriteBytes(csv, text);
  SavePlaylist(vorn, {TestEntry{.name = "old.avi"}});
  const std::string oldBytes = ReadBytes(vorn);
  const std::vector<std::string> files = Listing();
  {
    FaultInjector injector;
    injector.FailNth(Call::kWrite, 2, ENOSPC);  // the first buffer of entries, after the header
    EXPECT_FALSE(ImportCsvToPlaylist(csv.c_str(), vorn.c_str(), &diagnostic_));
  }
  EXPECT_EQ(diagnostic_.Line(), "trelmox: " + vorn + ": " + std::strerror(ENOSPC) + "\n");
  EXPECT_EQ(ReadBytes(vorn), oldBytes);
  EXPECT_EQ(Listing(), files);
}

TEST_F(IoFaultTest, AnImportSurvivesShortWritesAndInterruptedCalls) {
  const std::string csv = dir_.File("in.csv");
  const std::string vorn = dir_.File("list.vorn");
  WriteBytes(csv, kCsv);
  ASSERT_TRUE(ImportCsvToPlaylist(csv.c_str(), vorn.c_str(), &diagnostic_));
  const std::string expected = ReadBytes(vorn);
  std::filesystem::remove(vorn);

  FaultInjector injector;
  injector.LimitWrites(7);
  injector.LimitReads(5);
  // close is left out: on Linux an interrupted close has closed the file.
  for (Call step : {Call::kOpen, Call::kRead, Call::kWrite, Call::kFsync, Call::kRename}) {
    injector.FailNth(step, 1, EINTR);
  }
  EXPECT_TRUE(ImportCsvToPlaylist(csv.c_str(), vorn.c_str(), &diagnostic_));
  EXPECT_EQ(ReadBytes(vorn), expected);
}

TEST_F(IoFaultTest, AReadErrorFailsTheImportAndSavesNothing) {
  const std::string csv = dir_.File("in.csv");
  const std::string vorn = dir_.File("list.vorn");
  WriteBytes(csv, kCsv);
  SavePlaylist(vorn, {TestEntry{.name = "old.avi"}});
  const std::string oldBytes = ReadBytes(vorn);

  // Small reads make the error fall in the middle of the rows.
  FaultInjector injector;
  injector.LimitReads(60);
  injector.FailNth(Call::kRead, 2, EIO);
  EXPECT_FALSE(ImportCsvToPlaylist(csv.c_str(), vorn.c_str(), &diagnostic_));
  EXPECT_EQ(ReadBytes(vorn), oldBytes);
}

TEST_F(IoFaultTest, AnExportReportsEveryFailedStep) {
  const std::string vorn = dir_.File("list.vorn");
  const std::string csv = dir_.File("out.csv");
  WriteBytes(dir_.File("in.csv"), kCsv);
  ASSERT_TRUE(ImportCsvToPlaylist(dir_.File("in.csv").c_str(), vorn.c_str(), &diagnostic_));

  int calls[static_cast<int>(Call::kCount)] = {};
  {
    FaultInjector counter;
    ASSERT_TRUE(ExportPlaylistToCsv(vorn.c_str(), csv.c_str(), &diagnostic_));
    for (Call step : kSteps) calls[static_cast<int>(step)] = counter.Count(step);
  }
  ASSERT_EQ(ReadBytes(csv), kCsv);

  for (Call step : kSteps) {
    for (int n = 1; n <= calls[static_cast<int>(step)]; ++n) {
      for (int error : kErrors) {
        SCOPED_TRACE(std::string(testing::CallName(step)) + " #" + std::to_string(n) + " errno " +
                     std::to_string(error));
        std::filesystem::remove(csv);
        bool exported = false;
        Diagnostic diagnostic;
        {
          FaultInjector injector;
          injector.FailNth(step, n, error);
          exported = ExportPlaylistToCsv(vorn.c_str(), csv.c_str(), &diagnostic);
        }
        // A failure of the text destination is said in the system's words
        // for the very error.
        if (!exported && diagnostic.Path() == csv) {
          EXPECT_EQ(diagnostic.Reason(), std::strerror(error));
        }
        // Every write carries the output: its failure must be reported.
        // Success means the whole text is there; a failure leaves no text
        // or, when only a step after the replace failed, the whole text.
        if (step == Call::kWrite) {
          EXPECT_FALSE(exported);
        }
        if (exported) {
          EXPECT_EQ(ReadBytes(csv), kCsv);
        } else if (testing::Exists(csv)) {
          EXPECT_EQ(ReadBytes(csv), kCsv);
        }
        // No temporary file is left behind.
        std::vector<std::string> expected{"in.csv", "list.vorn"};
        if (testing::Exists(csv)) expected.push_back("out.csv");
        EXPECT_EQ(testing::Listing(dir_.path()), expected);
      }
    }
  }
}

}  // namespace
}  // namespace trelmox
