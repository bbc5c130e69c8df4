// Files on POSIX: the words of each failure, devices and pipes, standard
// output, and the faults of each system call. What every system shares is in
// file_shared_test.cpp.

#include "platform/file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <optional>
#include <string>
#include <string_view>

#include "support/fault_injector.h"
#include "platform/codepage.h"
#include "support/file_shortcuts.h"
#include "support/temp_dir.h"

namespace trelmox::platform {
namespace {

using testing::Call;
using testing::FaultInjector;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

using testing::Close;
using testing::OpenForReading;
using testing::ReadAll;
using testing::OpenForWriting;
using testing::Write;

// Why an open failed, in the words the user reads.
TEST(File, OpeningSaysWhyItFailed) {
  TempDir dir;
  WriteBytes(dir.File("list.csv"), "x");
  struct Case {
    const char* what;
    std::string path;
    bool writing;
    const char* reason;
  };
  const Case cases[] = {
      {"missing", dir.File("missing.csv"), false, "No such file or directory"},
      {"missing folder", dir.File("nowhere/out.csv"), true, "No such file or directory"},
      {"folder", dir.path(), false, "Is a directory"},
      {"folder", dir.path(), true, "Is a directory"},
      {"unreadable", dir.File("list.csv"), false, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + (c.writing ? ", writing" : ", reading"));
    FaultInjector faults;
    // The system's answer to a user without the right; root is let in.
    faults.FailAlways({Call::kOpen, "list.csv"}, EACCES);
    File file;
    Failure failure;
    const bool opened = c.writing ? File::OpenForWriting(c.path, std::nullopt, &file, &failure)
                                  : File::OpenForReading(c.path, File::Accept::kAnyKind, &file, &failure);
    EXPECT_FALSE(opened);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(Describe(failure), c.reason);
  }
}

TEST(File, NewFileGetsUmaskedDefaultPermissions) {
  TempDir dir;
  const mode_t old_mask = umask(027);
  File file;
  const bool opened = OpenForWriting(dir.File("p"), &file);
  umask(old_mask);
  ASSERT_TRUE(opened);
  struct stat info {};
  ASSERT_EQ(stat(dir.File("p").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(File, ReadErrorIsNotEnd) {
  TempDir dir;
  const std::string path = dir.File("f");
  File file;
  ASSERT_TRUE(OpenForWriting(path, &file));
  char byte;
  std::size_t got = 0;
  Failure failure;
  EXPECT_FALSE(file.Read(&byte, 1, &got, &failure));  // a descriptor open only for writing
  EXPECT_EQ(Describe(failure), "Bad file descriptor");
}

TEST(File, DevicesOpenAsTheyAre) {
  File null_device;
  ASSERT_TRUE(OpenForWriting("/dev/null", &null_device));
  File::Version version;
  Failure failure;
  EXPECT_FALSE(null_device.LookUpVersion(&version, &failure));
  EXPECT_EQ(Describe(failure), "is not a regular file");
  File second;
  EXPECT_TRUE(OpenForWriting("/dev/null", &second));  // no hold on devices
  EXPECT_TRUE(Write(null_device, "x"));

  File full;
  ASSERT_TRUE(OpenForWriting("/dev/full", &full));
  EXPECT_FALSE(full.Write("x", 1, &failure));
  EXPECT_EQ(Describe(failure), "No space left on device");
}

TEST(File, StandardOutputIsWrittenWhereItGoes) {
  TempDir dir;
  const int saved = dup(STDOUT_FILENO);
  ASSERT_GE(saved, 0);
  const int target = open(dir.File("out").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  ASSERT_GE(target, 0);
  ASSERT_EQ(write(target, "before ", 7), 7);
  ASSERT_GE(dup2(target, STDOUT_FILENO), 0);
  os::Handle handle = os::kNoHandle;
  Failure failure;
  const bool opened = os::DuplicateStandard(os::Standard::kOutput, &handle, &failure);
  File out(handle);
  const bool written = opened && out.Write("after", 5, &failure) && out.Close(&failure);
  dup2(saved, STDOUT_FILENO);
  close(saved);
  close(target);
  ASSERT_TRUE(written) << Describe(failure);
  EXPECT_EQ(ReadBytes(dir.File("out")), "before after");  // appended, as the shell's ">>"

  FaultInjector faults;
  faults.FailAlways(Call::kDup, EMFILE);
  EXPECT_FALSE(os::DuplicateStandard(os::Standard::kOutput, &handle, &failure));
  EXPECT_EQ(Describe(failure), "Too many open files");
}

TEST(File, FifoIsNeitherHeldNorTruncated) {
  TempDir dir;
  const std::string path = dir.File("fifo");
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  // Opening one end blocks until the other is open; a read end opened
  // without waiting lets the writer through.
  const int read_end = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(read_end, 0);
  File writer;
  ASSERT_TRUE(OpenForWriting(path, &writer));
  EXPECT_TRUE(Write(writer, "ab"));
  char buffer[4];
  EXPECT_EQ(read(read_end, buffer, sizeof buffer), 2);
  close(read_end);
}

// A file that must be regular is looked at before a byte is read: a FIFO
// with no writer is refused at once instead of waited for, and a device too.
TEST(File, OnlyARegularFileOpensWhereOneIsRequired) {
  TempDir dir;
  const std::string fifo = dir.File("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string regular = dir.File("regular");
  WriteBytes(regular, "bytes");
  struct Case {
    std::string path;
    const char* reason;  // null: opens
  };
  for (const Case& c : {Case{fifo, "is not a regular file"}, Case{"/dev/null", "is not a regular file"},
                        Case{dir.path(), "Is a directory"}, Case{regular, nullptr}}) {
    File file;
    Failure failure;
    const bool opened = File::OpenForReading(c.path, File::Accept::kRegularOnly, &file, &failure);
    EXPECT_EQ(opened, c.reason == nullptr) << c.path;
    if (opened) {
      EXPECT_EQ(ReadAll(file), "bytes");
    } else {
      EXPECT_EQ(Describe(failure), c.reason) << c.path;
      EXPECT_FALSE(file.IsOpen()) << c.path;
    }
  }
}

// The store's road: its UTF-16 path, made path text again, names the file.
TEST(File, WideNameWithBytesThatAreNotUtf8) {
  TempDir dir;
  const std::string path = dir.File("caf\xc3\xa9-\xff\xfe.txt");
  WriteBytes(path, "wide");
  WideString wide;
  ASSERT_TRUE(PathToWide(path, &wide));
  std::string text;
  WideToPath(wide, &text);
  File file;
  Failure failure;
  ASSERT_TRUE(File::OpenForReading(text, File::Accept::kAnyKind, &file, &failure));
  EXPECT_EQ(ReadAll(file), "wide");
}

TEST(File, ShortAndInterruptedWritesAreCompleted) {
  TempDir dir;
  const std::string path = dir.File("f");
  const std::string content(1000, 'q');
  File file;
  {
    FaultInjector faults;
    faults.LimitWrites(7);
    ASSERT_TRUE(OpenForWriting(path, &file));
    faults.FailNth(Call::kWrite, 3, EINTR);
    ASSERT_TRUE(Write(file, content));
    EXPECT_GT(faults.Count(Call::kWrite), 100);
    ASSERT_TRUE(Close(file));
  }
  EXPECT_EQ(ReadBytes(path), content);
}

TEST(File, InterruptedCallsAreRepeated) {
  TempDir dir;
  const std::string path = dir.File("f");
  WriteBytes(path, "old");
  for (const Call call : {Call::kOpen, Call::kFstat, Call::kLock, Call::kFtruncate, Call::kRead}) {
    SCOPED_TRACE(testing::CallName(call));
    FaultInjector faults;
    faults.FailNth(call, 1, EINTR);
    File writer;
    ASSERT_TRUE(OpenForWriting(path, &writer));
    ASSERT_TRUE(Write(writer, "new"));
    ASSERT_TRUE(Close(writer));
    File reader;
    ASSERT_TRUE(OpenForReading(path, &reader));
    EXPECT_EQ(ReadAll(reader), "new");
  }
}

TEST(File, FailedSystemCallsFailTheOpenAndLeaveTheFile) {
  TempDir dir;
  const std::string path = dir.File("f");
  for (const Call call : {Call::kOpen, Call::kFstat, Call::kLock, Call::kFtruncate}) {
    SCOPED_TRACE(testing::CallName(call));
    WriteBytes(path, "old");
    FaultInjector faults;
    faults.FailNth(call, 1, EIO);
    File file;
    EXPECT_FALSE(OpenForWriting(path, &file));
    EXPECT_FALSE(file.IsOpen());
    if (call != Call::kFtruncate) {
      EXPECT_EQ(ReadBytes(path), "old");
    }
    // Every descriptor opened was closed again.
    EXPECT_EQ(faults.Count(Call::kClose), call == Call::kOpen ? 0 : 1);
  }
}

// The open looks the file up once, and its look is the first version the
// file gives; every later look asks the system and sees what changed.
TEST(File, TheOpensLookIsTheFirstVersionAndNoLaterOne) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "abc");
  FaultInjector calls;
  File file;
  Failure failure;
  ASSERT_TRUE(File::OpenForReading(path, File::Accept::kRegularOnly, &file, &failure));
  File::Version first;
  ASSERT_TRUE(file.LookUpVersion(&first, &failure));
  EXPECT_EQ(first.size, 3u);
  EXPECT_EQ(calls.Count(Call::kFstat), 1);
  WriteBytes(path, "abcde");
  File::Version later;
  ASSERT_TRUE(file.LookUpVersion(&later, &failure));
  EXPECT_EQ(later.size, 5u);
  EXPECT_EQ(calls.Count(Call::kFstat), 2);
}

TEST(File, ErrorsOfReadWriteAndCloseAreReported) {
  TempDir dir;
  const std::string path = dir.File("f");
  WriteBytes(path, "abc");
  FaultInjector faults;
  File file;
  ASSERT_TRUE(OpenForReading(path, &file));
  faults.FailNth(Call::kRead, 1, EIO);
  char buffer[4];
  std::size_t got = 0;
  Failure failure;
  EXPECT_FALSE(file.Read(buffer, sizeof buffer, &got, &failure));
  EXPECT_EQ(Describe(failure), "Input/output error");
  faults.FailNth(Call::kRead, 1, EIO);
  EXPECT_FALSE(file.ReadAt(0, buffer, sizeof buffer, &got, &failure));
  EXPECT_EQ(Describe(failure), "Input/output error");
  faults.FailNth(Call::kClose, 1, EIO);
  EXPECT_FALSE(file.Close(&failure));
  EXPECT_EQ(Describe(failure), "Input/output error");
  EXPECT_FALSE(file.IsOpen());

  ASSERT_TRUE(OpenForWriting(path, &file));
  faults.FailNth(Call::kWrite, 2, ENOSPC);
  faults.LimitWrites(2);
  EXPECT_FALSE(file.Write("abcdef", 6, &failure));  // the second piece fails
  EXPECT_EQ(Describe(failure), "No space left on device");
  EXPECT_TRUE(Close(file));
}

TEST(File, LockUnsupportedByTheFileSystemStillOpens) {
  TempDir dir;
  const std::string path = dir.File("f");
  WriteBytes(path, "abc");
  File file;
  {
    FaultInjector faults;
    faults.FailAlways(Call::kLock, ENOLCK);
    EXPECT_TRUE(OpenForReading(path, &file));
  }
  FaultInjector faults;
  faults.FailAlways(Call::kLock, EAGAIN);
  File other;
  Failure failure;
  EXPECT_FALSE(File::OpenForReading(path, File::Accept::kAnyKind, &other, &failure));
  EXPECT_EQ(Describe(failure), "is in use by another program");
}

// The last owner of a handle closes it, once; a close that fails leaves the
// error number that the call before it set, which its caller still reads.
TEST(OwnedHandle, TheLastOwnerClosesOnceAndKeepsTheErrorNumber) {
  TempDir dir;
  WriteBytes(dir.File("f"), "abc");
  const int fd = ::open(dir.File("f").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  FaultInjector faults;
  faults.FailAlways(Call::kClose, EIO);  // the descriptor stays open for the clean-up below
  {
    os::OwnedHandle first(fd);
    os::OwnedHandle last(std::move(first));
    EXPECT_EQ(first.get(), os::kNoHandle);
    EXPECT_EQ(last.get(), fd);
    errno = ENOENT;
  }
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(faults.Count(Call::kClose), 1);
  ::close(fd);
}

}  // namespace
}  // namespace trelmox::platform
