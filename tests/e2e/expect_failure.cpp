/*
 * Builds the exact standard-error line a failing run must print, then checks a run's status,
 * output and error against it.
 */
#include "e2e/expect_failure.h"

#include <gtest/gtest.h>

namespace trelmox::testing {

std::string FailureLine(const std::string& path, const Reason& reason) {
  return ConsoleLines("trelmox: " + path + ": " + reason.Words() + "\n");
}

void ExpectFailed(const ToolRun& run, const std::string& path, const Reason& reason) {
  // Streaming the error text makes a wrong status show what the tool actually printed.
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, FailureLine(path, reason));
}

}  // namespace trelmox::testing
