// Replacing a file on Windows: a read-only destination, and names with no
// ANSI form. What every system shares is in ../replace_file_shared_test.cpp,
// the faults of each call in file_faults_win_test.cpp.

#include "platform/replace_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "platform/file.h"
#include "support/temp_dir.h"
#include "support/wide_path.h"

namespace trelmox::platform {
namespace {

using testing::Listing;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

using Names = std::vector<std::string>;

using testing::Wide;

bool Replace(const WideString& path, const std::string& content, Failure* failure) {
  FileReplacement writer;
  return writer.Begin(testing::PathText(path), std::nullopt, failure) && writer.Write(content.data(), content.size(), failure) &&
         writer.Commit(failure);
}

bool Replace(const WideString& path, const std::string& content) {
  Failure failure;
  return Replace(path, content, &failure);
}

TEST(FileReplacementWin, ReadOnlyDestinationKeepsItsBytes) {
  TempDir dir;
  const std::string path = dir.File("list.vorn");
  WriteBytes(path, "old");
  const WideString wide = Wide(path);
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(Replace(wide, "new"));
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL));
  EXPECT_EQ(ReadBytes(path), "old");
  EXPECT_EQ(Listing(dir.path()), Names{"list.vorn"});
}

// Names reach the system in UTF-16, so a name with no ANSI form works too.
TEST(FileReplacementWin, NameWithoutAnAnsiForm) {
  TempDir dir;
  const WideString path = Wide(dir.path()) + L"\\\u4E2D\u0416.vorn";
  ASSERT_TRUE(Replace(path, "content"));
  File file;
  Failure failure;
  ASSERT_TRUE(File::OpenForReading(testing::PathText(path), File::Accept::kAnyKind, &file, &failure));
  char buffer[16] = {};
  std::size_t got = 0;
  ASSERT_TRUE(file.Read(buffer, sizeof buffer, &got, &failure));
  EXPECT_EQ(std::string(buffer, got), "content");
  ASSERT_TRUE(file.Close(&failure));
  std::vector<std::wstring> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().wstring());
  }
  EXPECT_EQ(names, std::vector<std::wstring>{L"\u4E2D\u0416.vorn"});
}

}  // namespace
}  // namespace trelmox::platform
