/*
 * Runs one import in a fresh folder and checks it whole: the old entries are saved as out.vorn and
 * their bytes kept, the text goes in as in.csv, then the status and both output streams are
 * compared, and then the saved names or the unchanged old bytes.
 */
#include "e2e/import_check.h"

#include <gtest/gtest.h>

#include "e2e/run_tool.h"
#include "support/temp_dir.h"

namespace trelmox::testing {

void ExpectImport(const std::string& what, const std::string& text, const std::vector<TestEntry>& old,
                  int status, const std::vector<std::string>& errLines, const std::vector<std::string>& names) {
  TempDir dir;
  SavePlaylist(dir.File("out.vorn"), old);
  const std::string oldBytes = ReadBytes(dir.File("out.vorn"));
  WriteBytes(dir.File("in.csv"), text);
  RunOptions options;
  options.folder = dir.path();
  const ToolRun run = RunTool({"in.csv", "out.vorn"}, options);
  EXPECT_EQ(run.status, status) << what << ": " << run.err;
  std::string err;
  // Each expected line gets the tool's prefix and a newline; ConsoleLines then makes each newline
  // a CR LF for the Windows build.
  for (const std::string& line : errLines) err += "trelmox: in.csv: " + line + "\n";
  EXPECT_EQ(run.err, ConsoleLines(err)) << what;
  EXPECT_EQ(run.out, "") << what;
  // A failed import must leave out.vorn exactly as it was, and the names are not read then.
  if (status != 0) {
    EXPECT_EQ(ReadBytes(dir.File("out.vorn")), oldBytes) << what;
    return;
  }
  std::vector<std::string> saved;
  for (const TestEntry& entry : LoadPlaylist(dir.File("out.vorn"))) saved.push_back(entry.name);
  EXPECT_EQ(saved, names) << what;
}

}  // namespace trelmox::testing
