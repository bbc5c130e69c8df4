#include "cli/tool.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "playlist/vorn_store.h"

namespace trelmox {
namespace {

// The entry for a command line in UTF-16 (Windows' wmain) runs the tool on
// its arguments as path text: a name beyond ASCII reaches the message whole.
// The run writes and closes the standard streams, so it runs in a child.
TEST(RunToolTest, AWideCommandLineBecomesPathText) {
  RegisterVornStore();
  const WideChar* const argv[] = {u"trelmox", u"/nonexistent/動画.csv", u"/nonexistent/b.vorn",
                                  nullptr};
  EXPECT_EXIT(std::exit(RunTool(3, argv)), ::testing::ExitedWithCode(1),
              "trelmox: /nonexistent/動画\\.csv: [^\n]+\n");
}

}  // namespace
}  // namespace trelmox
