// A destination switched to the source while a conversion runs, in both
// directions: the system-call table runs the switch at a chosen call, as
// another program could at that moment. The source is never replaced.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "platform/os/posix_calls.h"
#include "playlist/vorn_store.h"
#include "support/temp_dir.h"

namespace trelmox {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

constexpr char kCsv[] =
    "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n"
    "\"/videos/a.mp4\",2,Original,yes,50,Desktop,1.25\r\n";

// What another program does, and at which call of the conversion.
enum class Moment {
  kLinkFollowed,   // the readlinkat that follows the destination's link
  kBeforeRename,   // the fsync of the new file, the last call before its rename
  kAtRename,       // the rename itself, after the last look
  kOpenInPlace,    // the open of a destination written in place
};

struct Switch {
  Moment moment;
  void (*action)();
};

// The one switch armed at a time, and the folder it acts in.
Switch g_switch;
bool g_armed = false;
std::string g_folder;
std::string g_source;       // "list.vorn" or "list.csv"
std::string g_link;         // the destination as given: a link to g_held
std::string g_held;         // the file the link names at first

std::string In(const std::string& name) { return g_folder + "/" + name; }

void Relink(const std::string& link, const std::string& target) {
  std::remove(In(link).c_str());
  ASSERT_EQ(symlink(target.c_str(), In(link).c_str()), 0);
}

void RunArmed(Moment moment) {
  if (!g_armed || g_switch.moment != moment) return;
  g_armed = false;
  g_switch.action();
}

ssize_t SwitchingReadlinkat(int folder, const char* path, char* buffer, std::size_t size) {
  if (g_link == path) RunArmed(Moment::kLinkFollowed);
  return platform::RealPosixCalls().readlinkat(folder, path, buffer, size);
}

int SwitchingFsync(int fd) {
  RunArmed(Moment::kBeforeRename);
  return platform::RealPosixCalls().fsync(fd);
}

int SwitchingRename(int fromFolder, const char* from, int toFolder, const char* to,
                    unsigned flags) {
  RunArmed(Moment::kAtRename);
  return platform::RealPosixCalls().renameat(fromFolder, from, toFolder, to, flags);
}

int SwitchingOpenat(int folder, const char* path, int flags, mode_t mode) {
  if (In(g_link) == path) RunArmed(Moment::kOpenInPlace);
  return platform::RealPosixCalls().openat(folder, path, flags, mode);
}

struct Case {
  const char* what;
  Switch change;
  bool refused;
};

const Case kCases[] = {
    {"the link leads to the source by the time it is followed",
     {Moment::kLinkFollowed, [] { Relink(g_link, g_source); }},
     true},
    {"the name held becomes a link to the source",
     {Moment::kBeforeRename, [] { Relink(g_held, g_source); }},
     true},
    {"the source is moved onto the name held",
     {Moment::kBeforeRename, [] { std::rename(In(g_source).c_str(), In(g_held).c_str()); }},
     true},
    // Found in what the exchange of names displaced, which takes its name back.
    {"the source is moved onto the name held after the last look",
     {Moment::kAtRename, [] { std::rename(In(g_source).c_str(), In(g_held).c_str()); }},
     true},
    // The new file goes where the link led when it was followed.
    {"the link leads to the source once followed",
     {Moment::kBeforeRename, [] { Relink(g_link, g_source); }},
     false},
};

class SourceSwitch : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    RegisterVornStore();
    g_folder = dir_.path();
    WriteBytes(dir_.File("list.csv"), kCsv);
    const std::string csv = dir_.File("list.csv");
    const std::string vorn = dir_.File("list.vorn");
    std::vector<const char*> args = {"trelmox", csv.c_str(), vorn.c_str()};
    std::string console;
    std::string errors;
    ASSERT_EQ(RunCommandLine(3, args.data(), &console, &errors), 0) << errors;
  }

  // Converts the source to the link with `calls` in place of the system's;
  // the status, standard error in `*errors`.
  int ConvertThrough(const platform::PosixCalls& calls, std::string* errors) {
    const platform::ScopedPosixCalls scope(calls);
    const std::string source = dir_.File(g_source);
    const std::string link = dir_.File(g_link);
    std::vector<const char*> args = {"trelmox", source.c_str(), link.c_str()};
    std::string console;
    return RunCommandLine(3, args.data(), &console, errors);
  }

  TempDir dir_;
};

// Exports (true) or imports (false) with each switch in turn.
TEST_P(SourceSwitch, TheSourceIsNeverReplaced) {
  const bool exporting = GetParam();
  g_source = exporting ? "list.vorn" : "list.csv";
  g_link = exporting ? "out.csv" : "out.vorn";
  g_held = exporting ? "other.csv" : "other.vorn";
  const std::string sourceBytes = ReadBytes(dir_.File(g_source));
  platform::PosixCalls calls = platform::RealPosixCalls();
  calls.readlinkat = SwitchingReadlinkat;
  calls.fsync = SwitchingFsync;
  calls.renameat = SwitchingRename;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Fresh files, not written through a link the last case left.
    for (const std::string& name : {g_source, g_held}) std::remove(dir_.File(name).c_str());
    WriteBytes(dir_.File(g_source), sourceBytes);
    WriteBytes(dir_.File(g_held), "old");
    Relink(g_link, g_held);
    g_switch = c.change;
    g_armed = true;
    std::string errors;
    const int status = ConvertThrough(calls, &errors);
    EXPECT_FALSE(g_armed) << "the switch never ran";
    // Wherever the source's file is now, it keeps its bytes.
    struct stat moved {};
    const bool sourceMoved = stat(dir_.File(g_source).c_str(), &moved) != 0;
    EXPECT_EQ(ReadBytes(dir_.File(sourceMoved ? g_held : g_source)), sourceBytes);
    if (c.refused) {
      EXPECT_EQ(status, 1);
      EXPECT_EQ(errors, "trelmox: " + dir_.File(g_link) + ": is the same file as the source\n");
    } else {
      EXPECT_EQ(status, 0) << errors;
      EXPECT_NE(ReadBytes(dir_.File(g_held)), "old");
    }
  }
}

// A destination written in place (a FIFO here) whose link is switched to the
// source between the look and the open: the file opened is compared with the
// source before a byte is written or the file emptied.
TEST_F(SourceSwitch, AnExportInPlaceNeverEmptiesTheSource) {
  g_source = "list.vorn";
  g_link = "out.csv";
  ASSERT_EQ(mkfifo(dir_.File("pipe").c_str(), 0600), 0);
  Relink(g_link, "pipe");
  const std::string sourceBytes = ReadBytes(dir_.File(g_source));
  g_switch = {Moment::kOpenInPlace, [] { Relink(g_link, g_source); }};
  g_armed = true;
  platform::PosixCalls calls = platform::RealPosixCalls();
  calls.openat = SwitchingOpenat;
  std::string errors;
  const int status = ConvertThrough(calls, &errors);
  EXPECT_FALSE(g_armed) << "the switch never ran";
  EXPECT_EQ(status, 1);
  EXPECT_EQ(errors, "trelmox: " + dir_.File(g_link) + ": is the same file as the source\n");
  EXPECT_EQ(ReadBytes(dir_.File(g_source)), sourceBytes);
}

INSTANTIATE_TEST_SUITE_P(BothDirections, SourceSwitch, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "Export" : "Import"; });

}  // namespace
}  // namespace trelmox
