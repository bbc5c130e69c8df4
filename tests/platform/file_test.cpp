#include "platform/file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "support/fault_injector.h"
#include "platform/codepage.h"
#include "support/temp_dir.h"

namespace trelmox::platform {
namespace {

using testing::Call;
using testing::FaultInjector;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

std::string ReadAll(File& file) {
  std::string content;
  char buffer[7];  // small, so that several reads are needed
  for (;;) {
    const std::ptrdiff_t count = file.Read(buffer, sizeof buffer);
    if (count <= 0) {
      EXPECT_EQ(count, 0) << "read error";
      return content;
    }
    content.append(buffer, static_cast<std::size_t>(count));
  }
}

TEST(File, WritesThenReadsBackWithSize) {
  TempDir dir;
  const std::string path = dir.File("a.bin");
  File out;
  ASSERT_TRUE(File::OpenForWriting(path, &out));
  const std::string content = std::string("line\r\n\x1a\0tail", 12) + std::string(70000, 'x');
  ASSERT_TRUE(out.Write(content.data(), content.size()));
  ASSERT_TRUE(out.Close());
  EXPECT_FALSE(out.IsOpen());

  File in;
  ASSERT_TRUE(File::OpenForReading(path, &in));
  std::uint64_t size = 0;
  ASSERT_TRUE(in.Size(&size));
  EXPECT_EQ(size, content.size());
  EXPECT_EQ(ReadAll(in), content);
  char byte;
  EXPECT_EQ(in.Read(&byte, 1), 0);  // stays at the end
}

TEST(File, MissingFileFailsForReadingAndIsCreatedForWriting) {
  TempDir dir;
  File file;
  EXPECT_FALSE(File::OpenForReading(dir.File("missing"), &file));
  EXPECT_FALSE(file.IsOpen());
  EXPECT_FALSE(File::OpenForWriting(dir.File("no-such-folder/x"), &file));

  ASSERT_TRUE(File::OpenForWriting(dir.File("new"), &file));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadBytes(dir.File("new")), "");
}

TEST(File, NewFileGetsUmaskedDefaultPermissions) {
  TempDir dir;
  const mode_t old_mask = umask(027);
  File file;
  const bool opened = File::OpenForWriting(dir.File("p"), &file);
  umask(old_mask);
  ASSERT_TRUE(opened);
  struct stat info {};
  ASSERT_EQ(stat(dir.File("p").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
}

TEST(File, FoldersAreRejected) {
  TempDir dir;
  File file;
  EXPECT_FALSE(File::OpenForReading(dir.path(), &file));
  EXPECT_FALSE(File::OpenForWriting(dir.path(), &file));
  EXPECT_FALSE(file.IsOpen());
}

TEST(File, ExistingFileIsEmptiedForWriting) {
  TempDir dir;
  const std::string path = dir.File("f");
  WriteBytes(path, "old content");
  File file;
  ASSERT_TRUE(File::OpenForWriting(path, &file));
  ASSERT_TRUE(file.Write("new", 3));
  ASSERT_TRUE(file.Close());
  EXPECT_EQ(ReadBytes(path), "new");
}

// Holds `path` in a child process (holds exclude other processes; a
// process never excludes itself) until the holder is destroyed.
class HeldElsewhere {
 public:
  HeldElsewhere(const std::string& path, bool writing) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      File file;
      const bool opened = writing ? File::OpenForWriting(path, &file) && file.Write("kept", 4)
                                  : File::OpenForReading(path, &file);
      const char answer = opened ? 'y' : 'n';
      if (write(ready[1], &answer, 1) != 1) _exit(1);
      pause();
      _exit(0);
    }
    char answer = 0;
    held_ = read(ready[0], &answer, 1) == 1 && answer == 'y';
    close(ready[0]);
    close(ready[1]);
  }
  ~HeldElsewhere() { Release(); }
  HeldElsewhere(const HeldElsewhere&) = delete;
  HeldElsewhere& operator=(const HeldElsewhere&) = delete;

  bool held() const { return held_; }
  void Release() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

// Whether another process could open `path` for reading now.
bool OpensForReadingElsewhere(const std::string& path) {
  const pid_t child = fork();
  if (child == 0) {
    File file;
    _exit(File::OpenForReading(path, &file) ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(File, WriterExcludesReadersAndWritersWithoutEmptyingTheFile) {
  TempDir dir;
  const std::string path = dir.File("f");
  HeldElsewhere writer(path, true);
  ASSERT_TRUE(writer.held());

  File other;
  EXPECT_FALSE(File::OpenForReading(path, &other));
  EXPECT_EQ(LastFileFailure(), "is in use by another program");
  EXPECT_FALSE(File::OpenForWriting(path, &other));
  EXPECT_FALSE(other.IsOpen());
  EXPECT_EQ(ReadBytes(path), "kept");  // the failed writer did not empty it

  writer.Release();
  EXPECT_TRUE(File::OpenForReading(path, &other));  // the hold ends with the holder
}

TEST(File, ReadersShareButExcludeWriters) {
  TempDir dir;
  const std::string path = dir.File("f");
  WriteBytes(path, "shared");
  HeldElsewhere reader(path, false);
  ASSERT_TRUE(reader.held());
  File second;
  ASSERT_TRUE(File::OpenForReading(path, &second));

  File writer;
  EXPECT_FALSE(File::OpenForWriting(path, &writer));
  EXPECT_EQ(ReadBytes(path), "shared");
  EXPECT_EQ(ReadAll(second), "shared");

  reader.Release();
  second = File();  // moving an empty file in closes the old one
  EXPECT_TRUE(File::OpenForWriting(path, &writer));
}

TEST(File, MovedFileKeepsItsHold) {
  TempDir dir;
  const std::string path = dir.File("f");
  File writer;
  ASSERT_TRUE(File::OpenForWriting(path, &writer));
  File moved(std::move(writer));
  EXPECT_FALSE(writer.IsOpen());
  EXPECT_TRUE(moved.IsOpen());
  EXPECT_FALSE(OpensForReadingElsewhere(path));
  EXPECT_FALSE(writer.Close());  // nothing to close
  EXPECT_TRUE(moved.Close());
}

TEST(File, ReadErrorIsNotEnd) {
  TempDir dir;
  const std::string path = dir.File("f");
  File file;
  ASSERT_TRUE(File::OpenForWriting(path, &file));
  char byte;
  EXPECT_EQ(file.Read(&byte, 1), -1);  // a descriptor open only for writing
}

TEST(File, DevicesOpenAsTheyAre) {
  File null_device;
  ASSERT_TRUE(File::OpenForWriting("/dev/null", &null_device));
  std::uint64_t size = 0;
  EXPECT_FALSE(null_device.Size(&size));
  File second;
  EXPECT_TRUE(File::OpenForWriting("/dev/null", &second));  // no hold on devices
  EXPECT_TRUE(null_device.Write("x", 1));

  File full;
  ASSERT_TRUE(File::OpenForWriting("/dev/full", &full));
  EXPECT_FALSE(full.Write("x", 1));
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
  ASSERT_TRUE(File::OpenForWriting(path, &writer));
  EXPECT_TRUE(writer.Write("ab", 2));
  char buffer[4];
  EXPECT_EQ(read(read_end, buffer, sizeof buffer), 2);
  close(read_end);
}

TEST(File, WideNameWithBytesThatAreNotUtf8) {
  TempDir dir;
  const std::string path = dir.File("caf\xc3\xa9-\xff\xfe.txt");
  WriteBytes(path, "wide");
  WideString wide;
  ASSERT_TRUE(AnsiToWide(path, &wide));
  File file;
  ASSERT_TRUE(File::OpenForReading(wide, &file));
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
    ASSERT_TRUE(File::OpenForWriting(path, &file));
    faults.FailNth(Call::kWrite, 3, EINTR);
    ASSERT_TRUE(file.Write(content.data(), content.size()));
    EXPECT_GT(faults.Count(Call::kWrite), 100);
    ASSERT_TRUE(file.Close());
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
    ASSERT_TRUE(File::OpenForWriting(path, &writer));
    ASSERT_TRUE(writer.Write("new", 3));
    ASSERT_TRUE(writer.Close());
    File reader;
    ASSERT_TRUE(File::OpenForReading(path, &reader));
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
    EXPECT_FALSE(File::OpenForWriting(path, &file));
    EXPECT_FALSE(file.IsOpen());
    if (call != Call::kFtruncate) {
      EXPECT_EQ(ReadBytes(path), "old");
    }
    // Every descriptor opened was closed again.
    EXPECT_EQ(faults.Count(Call::kClose), call == Call::kOpen ? 0 : 1);
  }
}

TEST(File, ErrorsOfReadWriteAndCloseAreReported) {
  TempDir dir;
  const std::string path = dir.File("f");
  WriteBytes(path, "abc");
  FaultInjector faults;
  File file;
  ASSERT_TRUE(File::OpenForReading(path, &file));
  faults.FailNth(Call::kRead, 1, EIO);
  char buffer[4];
  EXPECT_EQ(file.Read(buffer, sizeof buffer), -1);
  faults.FailNth(Call::kClose, 1, EIO);
  EXPECT_FALSE(file.Close());
  EXPECT_FALSE(file.IsOpen());

  ASSERT_TRUE(File::OpenForWriting(path, &file));
  faults.FailNth(Call::kWrite, 2, ENOSPC);
  faults.LimitWrites(2);
  EXPECT_FALSE(file.Write("abcdef", 6));  // the second piece fails
  EXPECT_TRUE(file.Close());
}

TEST(File, LockUnsupportedByTheFileSystemStillOpens) {
  TempDir dir;
  const std::string path = dir.File("f");
  WriteBytes(path, "abc");
  FaultInjector faults;
  faults.FailAlways(Call::kLock, ENOLCK);
  File file;
  EXPECT_TRUE(File::OpenForReading(path, &file));
  faults.FailAlways(Call::kLock, EAGAIN);
  File other;
  EXPECT_FALSE(File::OpenForReading(path, &other));
}

}  // namespace
}  // namespace trelmox::platform
