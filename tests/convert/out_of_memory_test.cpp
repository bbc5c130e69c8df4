// Memory that runs out in the middle of a conversion: the command line turns
// it into status 1 and one line on standard error, and everything the
// conversion held is released on the way, its half-written new file too.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/command_line.h"
#include "convert/fault_store.h"
#include "playlist/vorn_store.h"
#include "support/temp_dir.h"

namespace trelmox::testing {
namespace {

TEST(CommandLine, OutOfMemoryIsAFailure) {
  RegisterVornStore();
  TempDir dir;
  const std::string csv = dir.File("list.csv");
  const std::string vorn = dir.File("list.vorn");
  WriteBytes(csv,
             "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n"
             "\"a.mp4\",1,Original,no,100,Monitor,1.00\r\n"
             "\"b.mp4\",1,Original,no,100,Monitor,1.00\r\n");
  std::string console;
  std::string errors;
  const char* importArgs[] = {"trelmox", csv.c_str(), vorn.c_str()};
  ASSERT_EQ(RunCommandLine(3, importArgs, &console, &errors), 0);
  WriteBytes(dir.File("out.csv"), "old text");

  StoreFaults faults;
  faults.outOfMemoryAt = 1;  // after the header and the first row are written
  {
    ScopedFaultStore store(faults);
    const std::string out = dir.File("out.csv");
    const char* exportArgs[] = {"trelmox", vorn.c_str(), out.c_str()};
    EXPECT_EQ(RunCommandLine(3, exportArgs, &console, &errors), 1);
    EXPECT_EQ(ScopedFaultStore::LiveInstances(), 0);
  }
  EXPECT_EQ(console, "");
  EXPECT_EQ(errors, "trelmox: " + dir.File("out.csv") + ": out of memory\n");
  EXPECT_EQ(ReadBytes(dir.File("out.csv")), "old text");
  EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"list.csv", "list.vorn", "out.csv"}));
}

// A store that says it ran out of memory (instead of throwing) is reported
// in the same words, on the file it was working on, with the destination kept.
TEST(CommandLine, AStoreOutOfMemoryIsSaidSo) {
  RegisterVornStore();
  TempDir dir;
  const std::string csv = dir.File("list.csv");
  const std::string vorn = dir.File("list.vorn");
  const std::string out = dir.File("out.csv");
  WriteBytes(csv,
             "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n"
             "\"a.mp4\",1,Original,no,100,Monitor,1.00\r\n");
  std::string console;
  std::string errors;
  const char* importArgs[] = {"trelmox", csv.c_str(), vorn.c_str()};
  ASSERT_EQ(RunCommandLine(3, importArgs, &console, &errors), 0);
  const std::string playlist = ReadBytes(vorn);
  WriteBytes(out, "old text");
  const char* exportArgs[] = {"trelmox", vorn.c_str(), out.c_str()};

  struct Case {
    StoreFaults faults;
    const char** args;
    std::string path;
  };
  const Case cases[] = {
      {StoreFaults{.loadOutOfMemory = true}, exportArgs, vorn},
      {StoreFaults{.addItemAt = 0}, importArgs, csv},
  };
  for (const Case& c : cases) {
    errors.clear();
    ScopedFaultStore store(c.faults);
    EXPECT_EQ(RunCommandLine(3, c.args, &console, &errors), 1);
    EXPECT_EQ(errors, "trelmox: " + c.path + ": out of memory\n");
  }
  EXPECT_EQ(console, "");
  EXPECT_EQ(ReadBytes(out), "old text");
  EXPECT_EQ(ReadBytes(vorn), playlist);
}

}  // namespace
}  // namespace trelmox::testing
