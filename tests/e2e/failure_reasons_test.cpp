// Why a conversion failed, as the user reads it: for each thing that can be
// wrong with a file on either side, in either direction, the one line on
// standard error names the file and gives the reason in exact words, and
// every file that was there keeps its bytes.
// Under Wine the system's words are Wine's FormatMessage texts
// (expect_failure.h).

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e/expect_failure.h"
#include "e2e/run_tool.h"
#include "support/playlist_files.h"
#include "support/temp_dir.h"

namespace trelmox::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kHeader[] = "File,Loops,Size,Bounce,Volume %,Style,Speed,\r\n";
constexpr char kRow[] = "\"clip.avi\",1,Original,no,100,Monitor,1.00\r\n";

// Every file and folder under `folder` with the bytes of each file (of
// those this process may read): what a failed run must leave as it found it.
// Under Wine a holding run of the tool is stopped while the case runs, so
// its files stay still too.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string& bytes = files[entry.path().string()];
    std::ifstream in(entry.path(), std::ios::binary);
    if (!entry.is_regular_file() || !in) continue;
    // Read whole: the holding runs' playlists under Wine are tens of MB.
    bytes.resize(entry.file_size());
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  return files;
}

// Opens everything under `folder` again, so that it can be removed.
void OpenUp(const std::string& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    fs::permissions(entry.path(), fs::perms::owner_all);
  }
}

// A file held by another program for as long as the object lives. On Linux
// this process takes the write lock a writer of the tool takes; the Windows
// build under Wine knows nothing of Linux locks, so there another run of the
// tool holds the file, stopped while it has it: a file the case reads is
// held by a run that replaces it, one the case replaces by a run that reads
// it (its reading holds it the longest).
class Holder {
 public:
  Holder(const std::string& folder, const std::string& name, bool caseReadsIt) {
    const std::string path = folder + "/" + name;
    if (!TestingWindowsBuild()) {
      fd_ = open(path.c_str(), O_RDWR);
      struct flock whole {};
      whole.l_type = F_WRLCK;
      whole.l_whence = SEEK_SET;
      held_ = fd_ >= 0 && fcntl(fd_, F_SETLK, &whole) == 0;
      return;
    }
    options_.folder = folder;
    MakeLargeSources(folder);
    const bool text = name.ends_with(".csv");
    std::vector<std::string> args;
    if (caseReadsIt) {
      args = {text ? "large.vorn" : "large.csv", name};  // an export or an import writing it
    } else {
      // An export reading the playlist, long enough to be caught.
      fs::copy_file(folder + "/large.vorn", path, fs::copy_options::overwrite_existing);
      args = {name, "holder.csv"};
    }
    // A fast run may let go of the file before it can be stopped; it is then
    // run again.
    for (int attempt = 0; attempt < 20 && !held_; ++attempt) {
      tool_ = std::make_unique<RunningTool>(args, options_);
      held_ = tool_->PauseHolding(path, /*replaces=*/caseReadsIt);
      if (!held_) tool_->Finish();
    }
  }

  ~Holder() {
    if (fd_ >= 0) close(fd_);
    if (tool_ != nullptr && held_) {
      tool_->Resume();
      EXPECT_EQ(tool_->Finish().status, 0) << "the holding run failed once let go";
    }
  }

  Holder(const Holder&) = delete;
  Holder& operator=(const Holder&) = delete;

  bool held() const { return held_; }

 private:
  // Sources long enough for the holding run to be caught while it holds the
  // file: an import writes its whole playlist in a few large writes, and
  // with 20,000 entries it was never caught at it.
  void MakeLargeSources(const std::string& folder) {
    constexpr int kLargeRows = 100000;
    std::string csv = kHeader;
    for (int i = 0; i < kLargeRows; ++i) {
      csv += "\"/videos/clip number " + std::to_string(i) + ".mp4\",2,Original,yes,50,Desktop,1.25\r\n";
    }
    WriteBytes(folder + "/large.csv", csv);
    EXPECT_EQ(RunTool({"large.csv", "large.vorn"}, options_).status, 0);
  }

  RunOptions options_;
  int fd_ = -1;
  std::unique_ptr<RunningTool> tool_;
  bool held_ = false;
};

struct Case {
  const char* name;
  std::function<void(const TempDir&)> setup;  // beyond good.vorn, in.csv, out.csv, out.vorn
  std::vector<std::string> args;
  std::string path;  // the file the line names
  Reason reason;
  const char* held = nullptr;  // a file another program holds during the run
  bool asUser = false;         // run as "nobody" when the tests run as root
  const char* notOnWindows = nullptr;  // why the case cannot be made there
  const char* notOnPosix = nullptr;
};

void Write(const TempDir& dir, const char* name, const std::string& bytes) {
  WriteBytes(dir.File(name), bytes);
}

void Folder(const TempDir& dir, const char* name) { fs::create_directory(dir.File(name)); }

void NoPermissions(const TempDir& dir, const char* name) {
  fs::permissions(dir.File(name), fs::perms::none);
}

// The playlist in good.vorn, its bytes changed by `change`, saved as `name`.
void Damaged(const TempDir& dir, const char* name,
             const std::function<void(std::string&)>& change) {
  std::string bytes = ReadBytes(dir.File("good.vorn"));
  change(bytes);
  WriteBytes(dir.File(name), bytes);
}

constexpr char kInUse[] = "is in use by another program";
constexpr char kNoPermissionBits[] =
    "permission bits: Wine runs as root here and opens any file or folder; only a file's missing "
    "write bits show, as its read-only attribute";
constexpr char kWindowsPath[] = "a Windows path, a plain file name on POSIX";

TEST(FailureReasons, EachFailureNamesItsFileAndSaysWhy) {
  const std::vector<Case> cases = {
      // An export: the ".vorn" source is at fault.
      {"export, source missing", nullptr, {"missing.vorn", "out.csv"}, "missing.vorn", kMissingFile},
      {"export, source a folder", [](auto& d) { Folder(d, "folder.vorn"); },
       {"folder.vorn", "out.csv"}, "folder.vorn", kSourceIsAFolder},
      {"export, source unreadable", [](auto& d) { NoPermissions(d, "good.vorn"); },
       {"good.vorn", "out.csv"}, "good.vorn", "Permission denied", nullptr, true, kNoPermissionBits},
      {"export, source held", nullptr, {"good.vorn", "out.csv"}, "good.vorn", kInUse, "good.vorn"},
      {"export, source empty", [](auto& d) { Write(d, "bad.vorn", ""); },
       {"bad.vorn", "out.csv"}, "bad.vorn", "is empty, not a playlist file"},
      {"export, source a CSV renamed", [](auto& d) { Write(d, "bad.vorn", std::string(kHeader) + kRow); },
       {"bad.vorn", "out.csv"}, "bad.vorn", "is not a playlist file"},
      {"export, source of another version",
       [](auto& d) { Damaged(d, "bad.vorn", [](std::string& b) { b[8] = 2; }); },
       {"bad.vorn", "out.csv"}, "bad.vorn", "is a playlist file of a version this tool does not know"},
      {"export, source cut short",
       [](auto& d) { Damaged(d, "bad.vorn", [](std::string& b) { b.resize(b.size() - 5); }); },
       {"bad.vorn", "out.csv"}, "bad.vorn", "is cut short: entry 2 of 2 runs past the end of the file"},
      {"export, source with one changed byte",
       [](auto& d) { Damaged(d, "bad.vorn", [](std::string& b) { b[20] ^= 0x10; }); },
       {"bad.vorn", "out.csv"}, "bad.vorn", "is damaged: checksum mismatch"},
      {"export, source with bytes after its last entry",
       [](auto& d) { Damaged(d, "bad.vorn", [](std::string& b) { b += '\0'; }); },
       {"bad.vorn", "out.csv"}, "bad.vorn", "is damaged: bytes follow its last entry"},

      // An import: the text source or the ".vorn" destination is at fault.
      {"import, source missing", nullptr, {"missing.csv", "out.vorn"}, "missing.csv", kMissingFile},
      {"import, source a folder", [](auto& d) { Folder(d, "folder.csv"); },
       {"folder.csv", "out.vorn"}, "folder.csv", kSourceIsAFolder},
      {"import, source unreadable", [](auto& d) { NoPermissions(d, "in.csv"); },
       {"in.csv", "out.vorn"}, "in.csv", "Permission denied", nullptr, true, kNoPermissionBits},
      {"import, source held", nullptr, {"in.csv", "out.vorn"}, "in.csv", kInUse, "in.csv"},
      {"import, destination in a missing folder", nullptr,
       {"in.csv", "missing/out.vorn"}, "missing/out.vorn", kMissingFolder},
      {"import, destination a folder", [](auto& d) { Folder(d, "folder.vorn"); },
       {"in.csv", "folder.vorn"}, "folder.vorn", "is a folder"},
      {"import, destination read-only",
       [](auto& d) { fs::permissions(d.File("out.vorn"), fs::perms::owner_read | fs::perms::group_read |
                                                             fs::perms::others_read); },
       {"in.csv", "out.vorn"}, "out.vorn", {"Permission denied", "is read-only"}, nullptr, true},
      {"import, destination in a folder that may not be written",
       [](auto& d) {
         Folder(d, "locked");
         fs::copy_file(d.File("out.vorn"), d.File("locked/out.vorn"));
         // Closed to every writer, the owner too when the tests do not run as root.
         fs::permissions(d.File("locked"), fs::perms::owner_read | fs::perms::owner_exec |
                                               fs::perms::group_read | fs::perms::group_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
       },
       {"in.csv", "locked/out.vorn"}, "locked/out.vorn", "Permission denied", nullptr, true,
       kNoPermissionBits},
      {"import, destination held", nullptr, {"in.csv", "out.vorn"}, "out.vorn", kInUse, "out.vorn"},
      {"import, destination in a missing folder of a drive", nullptr,
       {"in.csv", "C:\\nosuchdir\\x.vorn"}, "C:\\nosuchdir\\x.vorn", {"", "Path not found"},
       nullptr, false, nullptr, kWindowsPath},
      // Wine finds no file where Windows finds no path.
      {"import, destination on a missing drive", nullptr,
       {"in.csv", "Q:\\x.vorn"}, "Q:\\x.vorn", {"", "File not found"}, nullptr, false, nullptr,
       kWindowsPath},
  };
  const std::vector<TestEntry> playlist = {{.name = "a.avi"}, {.name = "clips/b.mp4", .loops = 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (TestingWindowsBuild() && c.notOnWindows != nullptr) {
      std::cout << "[ SKIPPED  ] " << c.name << ": " << c.notOnWindows << "\n";
      continue;
    }
    if (!TestingWindowsBuild() && c.notOnPosix != nullptr) {
      std::cout << "[ SKIPPED  ] " << c.name << ": " << c.notOnPosix << "\n";
      continue;
    }
    TempDir dir;
    // The tool runs as "nobody" when the tests run as root, for whom
    // permission bits do not apply; the folder and files must then be open
    // to it, but for the one the case closes.
    fs::permissions(dir.path(), fs::perms::all);
    SavePlaylist(dir.File("good.vorn"), playlist);
    SavePlaylist(dir.File("out.vorn"), playlist);
    Write(dir, "in.csv", std::string(kHeader) + kRow);
    Write(dir, "out.csv", "precious");
    for (const char* name : {"good.vorn", "out.vorn", "in.csv", "out.csv"}) {
      fs::permissions(dir.File(name), fs::perms::owner_all | fs::perms::group_all |
                                          fs::perms::others_read | fs::perms::others_write);
    }
    if (c.setup) c.setup(dir);
    RunOptions options;
    options.folder = dir.path();
    options.unprivileged = c.asUser && !TestingWindowsBuild();

    // Closing any descriptor of a file drops the locks this process holds on
    // it, so on Linux the files are read before the hold is taken; under Wine
    // the holding run writes files before it is stopped, so they are read
    // after.
    std::map<std::string, std::string> before;
    if (!TestingWindowsBuild()) before = Snapshot(dir.path());
    std::optional<Holder> holder;
    if (c.held != nullptr) {
      holder.emplace(dir.path(), c.held, c.held == c.args[0]);
      if (!holder->held()) {
        ADD_FAILURE() << c.held << " could not be held";
        continue;
      }
    }
    if (TestingWindowsBuild()) before = Snapshot(dir.path());
    ExpectFailed(RunTool(c.args, options), c.path, c.reason);
    EXPECT_EQ(Snapshot(dir.path()), before) << "a file was changed or created";
    holder.reset();
    OpenUp(dir.path());
  }
}

}  // namespace
}  // namespace trelmox::testing
